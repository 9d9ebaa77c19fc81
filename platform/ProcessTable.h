#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>

namespace tavolin {

struct ProcessInfo
{
    qint64 pid = 0;
    qint64 parentPid = 0;
    uint uid = 0;
    QString executableName; // file name of the resolved executable, as the system reports it
    quint64 startTime = 0; // kernel start time in clock ticks, to detect a reused pid
    // The name the program goes by (programnames::programName): the script's file name for a
    // script run by an interpreter, else executableName.
    QString programName;
    // The name came from the kernel's command name and fills its 15 bytes: it may be cut.
    bool nameCut = false;
};

enum class ProcessScope {
    Descendants, // only processes that descend from this process (default; tests and demo)
    User, // every process of this user (a dedicated kiosk user; refused when running as root)
};

// The processes this program may end. A snapshot lists only processes in scope: descendants
// of this process with its real user id, or, with the user scope, every process of that real
// user except uid 0; never this process.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;
    virtual QList<ProcessInfo> snapshot() const = 0;
    // Ends the process if it is still the one of the snapshot (same start time) and still in scope.
    // A refusal says why in its kind: Gone (it has already ended), Reused (its pid now names a
    // newer process) or OutsideScope (not one this program may end).
    virtual Status terminate(const ProcessInfo &process) = 0;
    // Hands unused heap memory back to the system.
    virtual void trimWorkingSet() = 0;
    // Waits until none of `processes` runs any more (a pid now naming a newer process counts as
    // ended), for at most `timeoutMsecs`. True when they all ended in time. Watches snapshots.
    virtual bool waitUntilEnded(const QList<ProcessInfo> &processes, int timeoutMsecs);

    // Program names compare in lower case with a trailing ".exe" ignored: "Explorer.EXE" == "explorer".
    static QString normalisedName(const QString &name);
    static bool sameProgram(const QString &a, const QString &b);
    // Whether the process goes by the listed name (its programName, a cut one by its prefix).
    static bool isProgram(const ProcessInfo &process, const QString &listed);
};

} // namespace tavolin
