#pragma once

#include "platform/FolderWipe.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tavolin {

// Trees that must leave their place at once but whose deletion takes the disk a while (a
// customer's browser profile, the folder of a deleted saved session). Each is moved by one rename
// into a removal folder on the same file system, so that its name is free, and nothing in it
// reachable under that name, as soon as setAside() returns; a worker thread deletes it afterwards.
//
// The worker deletes only what it is handed, by descriptors (see wipeFolder): links are removed as
// links and never followed, and nothing outside the removal folder is touched. While it deletes an
// entry it holds a lock on it, so that two processes sharing the removal folder never delete the
// same entry at once. A removal cut short (the program ended, the machine stopped) leaves its
// entries in the removal folder, where the next owner finds them with leftovers().
//
// One worker serves each removal folder for the whole process and outlives the objects that hand
// it work; objects naming the same folder share it.
class RemovalBin
{
public:
    // `folder`: the removal folder; made with mode 0700 when first needed. Its parent must exist.
    explicit RemovalBin(QString folder);

    const QString &folder() const { return m_folder; }

    // Moves `path` (a folder, a file or a link, which is never followed) into the removal folder
    // under a new name and returns that name's path; empty when it could not be moved (logged).
    QString setAside(const QString &path) const;
    // Moves an entry set aside and not yet handed over back to `path` (a change that was undone),
    // never over anything that took the name meanwhile.
    bool putBack(const QString &aside, const QString &path) const;
    // The entries in the removal folder now: what earlier removals left behind, and what other
    // processes sharing it set aside.
    QStringList leftovers() const;

    using Report = std::function<void(const FolderWipeCounts &)>;
    // Hands entries of the removal folder to its worker and returns at once. `report`, when
    // given, is called on the worker thread once these entries are handled (an entry another
    // process is deleting counts neither way).
    void removeInBackground(const QStringList &entries, Report report = {}) const;
    // Waits until the worker has handled everything handed to it; false after `msecs`.
    bool waitUntilDone(int msecs) const;

private:
    QString m_folder;
};

} // namespace tavolin
