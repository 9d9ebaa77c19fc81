/*
 * Exercises LinuxProcessTable against the real /proc. Each test starts QProcess children or
 * orphans handed over by a shell that exits at once, then checks what snapshot lists and what
 * terminate accepts or refuses. The helpers read /proc/N/stat themselves, so start times and run
 * states come from outside the code under test. cleanup kills the remaining children. It kills an
 * orphan only when a pidfd still reaches it and its start time still matches. The table is reset
 * only after that. The last tests cover scope selection as root and the static program-name
 * comparison.
 */
#include "platform/linux/LinuxProcessTable.h"
#include "support/WaitFor.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavolin;

namespace {

// Start time (field 22 of /proc/N/stat) read independently of the code under test; 0 when gone.
quint64 startTimeOf(qint64 pid)
{
    // The command name in parentheses may itself hold ')' and blanks, so parsing starts after the
    // last ')'. Skipping ") " leaves field 3 (the state) at index 0, so field 22 sits at index 19.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // A line with fewer than 20 fields after the name gives 0, the same as a process that is gone.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.readAll();
    // The state letter follows ") " directly. Z and X count as not running, so a child that has
    // ended but is not yet reaped counts as ended.
    const char state = line.at(line.lastIndexOf(')') + 2);
    return state != 'Z' && state != 'X';
}

// Returns the first entry with that pid, or nullopt when the list does not hold it.
std::optional<ProcessInfo> find(const QList<ProcessInfo> &list, qint64 pid)
{
    for (const ProcessInfo &p : list) {
        if (p.pid == pid) {
            return p;
        }
    }
    return std::nullopt;
}

// Fills in only pid and start time, so terminate is given just what identifies a process; every
// other field keeps its default.
ProcessInfo infoOf(qint64 pid)
{
    ProcessInfo info;
    info.pid = pid;
    info.startTime = startTimeOf(pid);
    return info;
}

} // namespace

class TestProcessTable : public QObject
{
    Q_OBJECT

private:
    // The modifier runs in the child after fork and before exec. The process is recorded before
    // the wait, so cleanup handles it even when it fails to start.
    QProcess *startChild(
        const QString &program, const QStringList &arguments, const std::function<void()> &modifier = {})
    {
        auto *process = new QProcess(this);
        if (modifier) {
            process->setChildProcessModifier(modifier);
        }
        process->start(program, arguments);
        m_children.append(process);
        return process->waitForStarted() ? process : nullptr;
    }

    // Runs `command` in the background of a shell that ends at once, so the command is handed to
    // this process as an orphan. Returns its pid.
    qint64 startOrphan(const QString &command)
    {
        QProcess shell;
        shell.start(
            QStringLiteral("sh"), {QStringLiteral("-c"), command + QStringLiteral(" >/dev/null 2>&1 & echo $!")});
        // Returns 0 when the shell does not finish; a missing or unparsable pid also comes out as
        // 0, and the callers check for a positive value.
        if (!shell.waitForFinished()) {
            return 0;
        }
        const qint64 pid = shell.readAllStandardOutput().trimmed().toLongLong();
        // The start time is kept beside the pid, so cleanup can tell whether the pid still names
        // the same process.
        m_orphans.append({pid, startTimeOf(pid)});
        return pid;
    }

    std::unique_ptr<LinuxProcessTable> m_table;
    QList<QProcess *> m_children;
    QList<std::pair<qint64, quint64>> m_orphans; // pid, start time

private Q_SLOTS:
    void init()
    {
        // Constructed first: it makes this process the subreaper that adopts the orphans.
        m_table = std::make_unique<LinuxProcessTable>();
    }

    void cleanup()
    {
        for (QProcess *process : std::as_const(m_children)) {
            // Only running children are killed, but every one is deleted.
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
            delete process;
        }
        m_children.clear();
        // An orphan is ended only while it is still the same process and still our child.
        for (const auto &[pid, startTime] : std::as_const(m_orphans)) {
            // The pidfd is opened before the start-time check. Signalling through it reaches that
            // very process, never a later one that took over the pid.
            const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
            // No pidfd means the process is already gone and reaped, so there is nothing to end.
            if (fd < 0) {
                continue;
            }
            // A start time of 0 was recorded for a pid that had already vanished; such an entry is
            // never signalled.
            if (startTime != 0 && startTimeOf(pid) == startTime) {
                ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0U);
                siginfo_t info{};
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
            }
            ::close(fd);
        }
        m_orphans.clear();
        m_table.reset();
    }

    void listsAndEndsOwnChildren()
    {
        QProcess *child = startChild(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(child);
        const qint64 orphan = startOrphan(QStringLiteral("sleep 60"));
        QVERIFY(orphan > 0);

        const QList<ProcessInfo> list = m_table->snapshot();
        // The test process itself is never listed.
        QVERIFY(!find(list, ::getpid()));
        const auto direct = find(list, child->processId());
        QVERIFY(direct);
        QCOMPARE(direct->executableName, QStringLiteral("sleep"));
        QCOMPARE(direct->parentPid, qint64(::getpid()));
        QCOMPARE(direct->uid, uint(::getuid()));
        QCOMPARE(direct->startTime, startTimeOf(child->processId()));
        const auto adopted = find(list, orphan);
        QVERIFY2(adopted, "a double-forked program stays in scope");
        QCOMPARE(adopted->parentPid, qint64(::getpid()));

        // Ending the direct child and the adopted orphan both go through the same terminate call.
        QVERIFY(m_table->terminate(*direct).ok());
        QVERIFY(m_table->terminate(*adopted).ok());
        WAIT_COMPARE(child->state(), QProcess::NotRunning);
        // CrashExit shows the child died from a signal rather than exiting.
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        // The ended orphan is reaped by the snapshots that follow, not left in the table.
        WAIT_VERIFY((m_table->snapshot(), !QFile::exists(QStringLiteral("/proc/%1").arg(orphan))));
        // Ending the same process a second time reports Gone instead of succeeding.
        const Status again = m_table->terminate(*direct);
        QVERIFY(!again);
        QCOMPARE(again.kind(), ErrorKind::Gone);
    }

    void endsAProgramThatIgnoresTheRequest()
    {
        // An ignored signal stays ignored across exec, so this sleep shrugs SIGTERM off.
        QProcess *stubborn =
            startChild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 60")});
        QVERIFY(stubborn);
        auto nameOf = [&](qint64 pid) {
            const auto info = find(m_table->snapshot(), pid);
            return info ? info->executableName : QString();
        };
        // Waiting until the name reads "sleep" makes sure exec has happened, so terminate meets
        // the program that ignores SIGTERM rather than the shell before its trap.
        WAIT_COMPARE(nameOf(stubborn->processId()), QStringLiteral("sleep"));
        // The child still ends although SIGTERM is ignored, so a successful terminate cannot rest
        // on that signal alone.
        QVERIFY(m_table->terminate(infoOf(stubborn->processId())).ok());
        WAIT_COMPARE(stubborn->state(), QProcess::NotRunning);
    }

    void leavesChildrenOfOthersAlone()
    {
        // A QProcess child that has ended waits for QProcess, which holds a pidfd for it: the
        // snapshots must not reap it, even while no event loop runs for a while.
        QProcess *quick = startChild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 7")});
        QVERIFY(quick);
        const qint64 pid = quick->processId();
        // Snapshots go on until the child has surely ended, however slowly it gets there.
        QDeadlineTimer deadline(test::ProcessWaitMsecs);
        while (running(pid) && !deadline.hasExpired()) {
            m_table->snapshot();
            QThread::msleep(10);
        }
        QVERIFY2(!running(pid), "the child never ended");
        // Further snapshots while the child is a zombie, the window in which a snapshot that
        // reaped it would take its exit status away.
        for (int i = 0; i < 5; ++i) {
            m_table->snapshot();
            QThread::msleep(10);
        }
        // QProcess can report exit code 7 only if no snapshot collected the child first.
        QVERIFY(quick->waitForFinished());
        QCOMPARE(quick->exitStatus(), QProcess::NormalExit);
        QCOMPARE(quick->exitCode(), 7);
    }

    void readsAwkwardNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleteAfterStart");
        // A name with ')' and blanks breaks any stat parsing that stops at the first ')' or splits
        // on blanks from the start.
        QTest::newRow("parentheses and blanks") << QStringLiteral("x) 1 2 (y") << false;
        // The executable file is removed while it runs, yet its name must still be reported.
        QTest::newRow("deleted executable") << QStringLiteral("kiosk-helper") << true;
    }

    void readsAwkwardNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, deleteAfterStart);
        QTemporaryDir dir;
        const QString program = dir.filePath(name);
        // A copy of sleep under the test name makes the kernel's command name that name. Both
        // names stay under the 15-character command-name limit: 9 and 12 characters.
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), program));
        QProcess *child = startChild(program, {QStringLiteral("60")});
        QVERIFY(child);
        if (deleteAfterStart) {
            QVERIFY(QFile::remove(program));
        }
        const auto info = find(m_table->snapshot(), child->processId());
        QVERIFY(info);
        QCOMPARE(info->executableName, name);
        QCOMPARE(info->parentPid, qint64(::getpid()));
        QCOMPARE(info->startTime, startTimeOf(child->processId()));
    }

    void leavesProcessesOutsideTheRootAlone()
    {
        // The shell prints the pid of its background sleep and then waits for it, so it stays
        // alive as the root of a two-level tree.
        QProcess *root =
            startChild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $!; wait")});
        QVERIFY(root);
        // The shell's first output line is the inner pid.
        QVERIFY(root->waitForReadyRead());
        const qint64 inner = root->readLine().trimmed().toLongLong();
        QProcess *sibling = startChild(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(sibling);

        // The table is scoped to the shell's descendants instead of this process's.
        LinuxProcessTable rooted(ProcessScope::Descendants, root->processId());
        const QList<ProcessInfo> list = rooted.snapshot();
        QVERIFY(find(list, inner));
        QVERIFY2(!find(list, root->processId()), "the root itself is not its own descendant");
        // The sibling is a child of this test process, not of the root, so it falls outside the
        // scope.
        QVERIFY(!find(list, sibling->processId()));

        // Refused with OutsideScope even though the pid and start time are valid.
        const Status outside = rooted.terminate(infoOf(sibling->processId()));
        QVERIFY(!outside);
        QCOMPARE(outside.kind(), ErrorKind::OutsideScope);
        QVERIFY(rooted.terminate(*find(list, inner)).ok());
        // The root's wait returns once its child has ended; by then the sibling would be gone too.
        WAIT_COMPARE(root->state(), QProcess::NotRunning);
        // The sibling survived the inner kill, so the scoped terminate touched nothing outside its
        // tree.
        QCOMPARE(sibling->state(), QProcess::Running);
        QVERIFY(running(sibling->processId()));
    }

    void refusesAReusedPid()
    {
        QProcess *child = startChild(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(child);
        ProcessInfo stale = infoOf(child->processId());
        stale.startTime += 1; // as if the pid now belonged to a newer process
        const Status refused = m_table->terminate(stale);
        QVERIFY(!refused);
        QCOMPARE(refused.kind(), ErrorKind::Reused);
        // With the true start time, the same pid is accepted.
        QVERIFY(m_table->terminate(infoOf(child->processId())).ok());
        WAIT_COMPARE(child->state(), QProcess::NotRunning);
    }

    void refusesItselfAndOtherUsers()
    {
        // The table's own process is out of scope in every case, root or not.
        QCOMPARE(m_table->terminate(infoOf(::getpid())).kind(), ErrorKind::OutsideScope);
        if (::getuid() != 0) {
            QSKIP("starting a child as another user needs root");
        }
        QProcess *other = startChild(QStringLiteral("sleep"), {QStringLiteral("60")}, [] {
            // The group is changed before the user, because after setuid drops root the child can
            // no longer change its group. If either call fails, the child exits with 127 instead
            // of running sleep as root.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(127);
            }
        });
        QVERIFY(other);
        // Waits until the new process shows up in /proc with a start time.
        WAIT_VERIFY(running(other->processId()) && startTimeOf(other->processId()) != 0);
        // A process of another user is absent from the snapshot.
        QVERIFY(!find(m_table->snapshot(), other->processId()));
        const Status otherUser = m_table->terminate(infoOf(other->processId()));
        QVERIFY(!otherUser);
        QCOMPARE(otherUser.kind(), ErrorKind::OutsideScope);
        // The refused process keeps running.
        QVERIFY(running(other->processId()));
    }

    void userScopeIsRefusedAsRoot()
    {
        LinuxProcessTable table(ProcessScope::User);
        // Asking for User scope as root falls back to Descendants; any other user keeps User.
        QCOMPARE(table.scope(), ::getuid() == 0 ? ProcessScope::Descendants : ProcessScope::User);
    }

    void comparesProgramNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        // Case is ignored and a trailing ".exe" is dropped, so "Explorer.EXE" and "explorer"
        // match.
        QTest::newRow("case and .exe") << QStringLiteral("Explorer.EXE") << QStringLiteral("explorer") << true;
        QTest::newRow("both .exe") << QStringLiteral("tavolin.exe") << QStringLiteral("TAVOLIN.exe") << true;
        QTest::newRow("other program") << QStringLiteral("explorer.exe") << QStringLiteral("explore") << false;
        // ".exe" counts only as the last suffix, so "a.exe.bin" keeps it and differs from "a.bin".
        QTest::newRow(".exe only at the end") << QStringLiteral("a.exe.bin") << QStringLiteral("a.bin") << false;
    }

    void comparesProgramNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(ProcessTable::sameProgram(a, b), same);
    }
};

QTEST_GUILESS_MAIN(TestProcessTable)
#include "tst_process_table.moc"
