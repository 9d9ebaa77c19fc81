#pragma once

#include "common/ProgramNames.h"
#include "platform/ProcessTable.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <mutex>

namespace tavolin {

// The process table read from /proc, with termination through pidfds.
//
// Scope. In the descendants scope a target must descend from the scope root (this process
// unless told otherwise), have this process's real user id and not be this process. The rule
// "never user id 0" belongs to the user scope only: in the descendants scope it would make a
// kiosk, or a test, running as root unable to end even its own children, while descent already
// keeps it away from every process it did not start. The user scope takes every process of this
// real user id except uid 0 and this process, and is refused when running as root.
//
// The descendants scope marks this process a child subreaper, so that double-forked programs
// stay its descendants. Orphans then come to this process when they end; snapshot() reaps those
// that nobody else waits for.
class LinuxProcessTable final : public ProcessTable
{
public:
    // `scopeRoot` 0 means this process. A refused user scope falls back to descendants (logged).
    explicit LinuxProcessTable(ProcessScope scope = ProcessScope::Descendants, qint64 scopeRoot = 0);
    ~LinuxProcessTable() override;

    // The interpreters whose processes are named by their script (programnames::programName).
    void setInterpreters(const QStringList &interpreters) { m_interpreters = interpreters; }

    // The scope in force, after any fallback.
    ProcessScope scope() const { return m_scope; }

    // Processes in scope, in pid order. Processes that have already ended (zombies) are left out.
    QList<ProcessInfo> snapshot() const override;
    // Sends SIGTERM through a pidfd after checking the start time and the scope again, and
    // returns at once. A process still running GraceMsecs later gets SIGKILL from a worker
    // thread through the same pidfd, so the caller never waits and a reused pid is never hit.
    Status terminate(const ProcessInfo &process) override;
    void trimWorkingSet() override;

    static constexpr int GraceMsecs = 300;
    // In the descendants scope, every so many snapshots read every process afresh (see snapshot()).
    static constexpr int FullScanEvery = 10;

private:
    class Escalator;

    void reapOrphans(const QList<qint64> &zombieChildren) const;

    ProcessScope m_scope = ProcessScope::Descendants;
    qint64 m_self = 0;
    qint64 m_root = 0;
    uint m_uid = 0;
    QStringList m_interpreters = programnames::defaultInterpreters();
    std::unique_ptr<Escalator> m_escalator;
    // Pids found outside the descendants scope by the last snapshot, and the snapshots taken.
    mutable QSet<qint64> m_outside;
    mutable quint64 m_snapshots = 0;
    mutable std::mutex m_zombieMutex;
    mutable QHash<qint64, qint64> m_zombieSince; // pid -> monotonic msecs when first seen ended
};

} // namespace tavolin
