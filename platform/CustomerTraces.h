#pragma once

#include "common/Result.h"
#include "platform/DeferredRemoval.h"

#include <QString>
#include <QStringList>

namespace tavolin {

struct Platform;

// What a wipe did, in counts only: the log that shows it must not name a customer's files.
struct WipeTally
{
    int folders = 0; // folders emptied (the profiles: removed)
    int removed = 0; // files, links and folders deleted inside them, and files removed
    int failed = 0; // items that could not be deleted
    int refused = 0; // listed paths refused as a whole (root, home, a link, relative)

    WipeTally &operator+=(const WipeTally &other);
};

// The browser's profile folders: a new private folder (mode 0700) for every customer session,
// under one root folder. Profile folders are named "session-" and a random part, so that a
// start-up finds those a crash left behind; nothing else in the root is ever touched. The
// current session's folder is recorded in the root's file "current", so that a restart that
// restores the credit gives the browser the same profile again.
//
// A profile that goes is renamed at once into the root's removal folder ".removal" and deleted
// there in the background: the session end, and the next customer, never wait for the disk.
class BrowserProfiles
{
public:
    explicit BrowserProfiles(const QString &root);

    const QString &root() const { return m_root; }
    // The session's profile folder, made when the session has none yet; empty when it cannot be
    // made (logged).
    QString current();
    // The session's folder if it has one (also one recorded by an earlier run); empty otherwise.
    QString recorded() const;
    // A new customer: the next current() makes a new folder. The previous one stays until the
    // next removal, since its browser may still run.
    void beginSession();
    // Removes every profile folder, the recorded one included. Called when the browser's
    // processes have ended. Folders are set aside (counted in `folders`) and deleted afterwards,
    // together with whatever an earlier removal left in the removal folder; what that deletion
    // did goes to the removal report.
    WipeTally removeAll();
    // Removes every profile folder but the recorded one (the session of a restored credit).
    WipeTally removeOrphans();
    // Called on the removal's own thread with what each background deletion did.
    void setRemovalReport(RemovalBin::Report report) { m_report = std::move(report); }
    const RemovalBin &removals() const { return m_removals; }

    static constexpr const char *NamePrefix = "session-";

private:
    WipeTally remove(bool keepRecorded);
    QString recordFile() const;

    QString m_root;
    QString m_current;
    RemovalBin m_removals;
    RemovalBin::Report m_report;
};

// Empties each listed folder and removes each listed file by the rules of BuidaCarpeta: a link
// is removed as a link and never followed, root and home folders are refused. Missing paths are
// passed over.
WipeTally wipeListed(const QStringList &paths);

// Starts the platform file's browser command: `arguments` fill in %1..., and %p the session's
// profile folder. A command that names %p is not started when the folder cannot be made, so
// the browser never falls back to a profile that outlives the session.
Status startBrowser(Platform &platform, const QStringList &arguments);

} // namespace tavolin
