#pragma once

#include "admin/RestrictionRules.h"
#include "common/Result.h"
#include "data/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavolin {

// The console's connection to data.mdb for the restrictions: the allowed programs
// (Aplicacions) and the window titles closed on sight (Captions). The two pages edit the
// tables through it and the two watches read them. Every value is a bound parameter.
//
// revision() changes whenever the tables may have changed through this connection (an edit, a
// reconnection), so a watch may keep what it read until then.
class RestrictionStore
{
public:
    // The program the retired watcher ran, removed from the table and the controller's folder.
    static constexpr const char *RetiredWatcher = "prjVigilo.exe";

    // Opens data.mdb in `folder` afresh; the old connection goes either way.
    Status connect(const QString &folder);
    bool isConnected() const { return m_db.isOpen(); }
    quint64 revision() const { return m_revision; }

    Result<QList<restrictions::ProgramRule>> programs();
    // Adds a row; `count` is the text typed, which must be a whole number.
    Status addProgram(const QString &name, const QString &count);
    // Changes the row named `was` (as it was before the edit).
    Status editProgram(const QString &was, const QString &name, const QString &count);
    Status removeProgram(const QString &name);

    Result<QStringList> captions();
    Status addCaption(const QString &caption);
    Status editCaption(const QString &was, const QString &caption);
    Status removeCaption(const QString &caption);

    // The retired watcher's row, then its file "prjvigilo.exe" in `controllerFolder`. Failures
    // are logged and otherwise ignored.
    void removeRetiredWatcher(const QString &controllerFolder);

private:
    Status changed(const Status &status);

    Database m_db;
    quint64 m_revision = 0;
};

} // namespace tavolin
