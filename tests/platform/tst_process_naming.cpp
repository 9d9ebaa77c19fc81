// Real scripts in the process table go by their script's name, not their interpreter's.
#include "platform/linux/LinuxProcessTable.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tavolin;

// Checks the programName that snapshots report: for an interpreter running a script file it is the
// script's file name, otherwise it is the executable's own name.
class TestProcessNaming : public QObject
{
    Q_OBJECT

private:
    // The process is parented to this object and put in m_children before the wait, so cleanup
    // kills and deletes it even when it fails to start; the caller gets null in that case.
    QProcess *start(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess(this);
        process->start(program, arguments);
        m_children.append(process);
        return process->waitForStarted() ? process : nullptr;
    }

    // Writes into the shared temporary directory and returns the full path, or an empty string
    // when the file cannot be opened or the write comes up short, which the callers check with
    // isEmpty.
    QString write(const QString &name, const QByteArray &text)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            return {};
        }
        return file.fileName();
    }

    // Takes a fresh snapshot on every call, so repeated checks see a process that has just started
    // or changed program. It returns an empty string while the pid is not listed.
    QString nameOf(qint64 pid) const
    {
        for (const ProcessInfo &p : m_table->snapshot()) {
            if (p.pid == pid) {
                return p.programName;
            }
        }
        return {};
    }

    // One directory serves every test function of this object; scripts stay in it until the object
    // is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<LinuxProcessTable> m_table;
    QList<QProcess *> m_children;

private Q_SLOTS:
    // A new table for each test, so a setInterpreters call in one test never carries over into the
    // next.
    void init() { m_table = std::make_unique<LinuxProcessTable>(); }

    // Children are killed and reaped before the table goes, so no test leaves a sleeping process
    // behind.
    void cleanup()
    {
        for (QProcess *process : std::as_const(m_children)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
        m_children.clear();
        m_table.reset();
    }

    void scriptsGoByTheirScript()
    {
        QVERIFY(m_dir.isValid());
        // Both scripts sleep for a minute, so the processes stay alive while their names are read.
        const QString shellScript = write(QStringLiteral("kiosk-guard.sh"), "sleep 60\n");
        const QString pythonScript = write(QStringLiteral("guard.py"), "import time\ntime.sleep(60)\n");
        QVERIFY(!shellScript.isEmpty() && !pythonScript.isEmpty());

        // An option before the script path must not hide the script from the naming.
        QProcess *shell = start(QStringLiteral("sh"), {QStringLiteral("-e"), shellScript});
        QProcess *python = start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-u"), pythonScript});
        QProcess *command = start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60; true")});
        QProcess *plain = start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(shell && python && command && plain);

        WAIT_COMPARE(nameOf(shell->processId()), QStringLiteral("kiosk-guard.sh"));
        // python3 runs as python3.11 or the like: the version suffix counts as the interpreter.
        WAIT_COMPARE(nameOf(python->processId()), QStringLiteral("guard.py"));
        // A command line is no script: the shell keeps its own name.
        const QString shellName =
            QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath().section(QLatin1Char('/'), -1);
        // Resolving /bin/sh through its links gives the name of the executable the kernel really
        // runs: a link to /usr/bin/dash, for example, yields "dash".
        WAIT_COMPARE(nameOf(command->processId()), shellName);
        WAIT_COMPARE(nameOf(plain->processId()), QStringLiteral("sleep"));
    }

    // Snapshots remember which processes are outside the scope; what starts or changes program
    // in the scope is still seen by the very next snapshot.
    void laterSnapshotsSeeNewAndChangedPrograms()
    {
        // A few snapshots first, so the table has already remembered the processes outside its
        // scope before the new ones start.
        for (int i = 0; i < 3; ++i) {
            m_table->snapshot();
        }
        QProcess *plain = start(QStringLiteral("sleep"), {QStringLiteral("60")});
        // The shell blocks in read, so it stays sh until the test sends a line; exec then replaces
        // it with sleep under the same pid.
        QProcess *changing =
            start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("read x; exec sleep 60")});
        QVERIFY(plain && changing);
        WAIT_COMPARE(nameOf(plain->processId()), QStringLiteral("sleep"));
        // sh is a link to the shell that runs.
        const QString shellName =
            QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath().section(QLatin1Char('/'), -1);
        WAIT_COMPARE(nameOf(changing->processId()), shellName);
        // Unblocks the read, which lets the exec happen.
        changing->write("go\n");
        WAIT_COMPARE(nameOf(changing->processId()), QStringLiteral("sleep"));
    }

    void onlyConfiguredInterpretersNameByScript()
    {
        // With only python3 configured, sh does not count as an interpreter, so its script must
        // not give the process its name.
        m_table->setInterpreters({QStringLiteral("python3")});
        const QString shellScript = write(QStringLiteral("other.sh"), "sleep 60\n");
        QProcess *shell = start(QStringLiteral("sh"), {shellScript});
        QVERIFY(shell);
        // Waiting for a non-empty name first keeps the check below from passing merely because the
        // process is not listed yet.
        WAIT_VERIFY(!nameOf(shell->processId()).isEmpty());
        QVERIFY(nameOf(shell->processId()) != QLatin1String("other.sh"));
    }
};

QTEST_GUILESS_MAIN(TestProcessNaming)
#include "tst_process_naming.moc"
