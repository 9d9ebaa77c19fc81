/*
 * Checks how the kiosk is set up as an installed service. It prepares a data folder from the
 * packaged program folder, sends readiness and watchdog messages to a notification socket, and
 * sends log lines to a journal socket. Each service test binds a DatagramSink in a temporary
 * folder and points the code under test at it. The tests then read the datagrams that were sent
 * without blocking. The environment variables each service test sets are left set for the next
 * test.
 */
#include "app/ControllerFolder.h"
#include "app/ServiceHeartbeat.h"
#include "platform/ServiceManager.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The category name is what the journal test expects to find in the TAVOLIN_CATEGORY field.
Q_LOGGING_CATEGORY(lcCoinsForTest, "tavolin.coins")

bool writeFile(const QString &path, const QByteArray &contents)
{
    // Nested paths such as BD/data.mdb need their parent folders first. The result is true only
    // when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so a comparison fails instead of erroring out.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A datagram socket bound in the test's folder, standing in for systemd's notification socket
// or the journal's socket.
class DatagramSink
{
public:
    explicit DatagramSink(const QString &path)
        : m_path(path)
    {
        // SOCK_NONBLOCK lets take() drain the queue: recv returns -1 once nothing is left instead
        // of blocking the test.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The address was zero-initialised, so the bytes after the copied path already end it with
        // a NUL.
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // This is false if either the socket or the bind failed. Tests that need the sink check
        // bound() before relying on it.
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~DatagramSink()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool bound() const { return m_bound; }
    // Every datagram that has arrived since the last call.
    QList<QByteArray> take()
    {
        QList<QByteArray> all;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // A negative result means the queue is empty or the descriptor is unusable; either way
            // collecting stops.
            if (n < 0) {
                break;
            }
            // Each datagram becomes one entry, so a message the code sent as a single datagram
            // stays whole.
            all.append(QByteArray(buffer, n));
        }
        return all;
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_bound = false;
};

} // namespace

// Each slot builds its own temporary folder and sockets; only the environment variables carry over
// from one service test to the next.
class DeploymentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A packaged program's folder holds the delivered files; the data folder gets copies of what
    // the kiosk writes and links to the rest.
    void dataFolderIsPreparedFromTheProgramFolder()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("opt"));
        const QString data = dir.filePath(QStringLiteral("var/tavolin"));
        // The install section's datafolder key is what redirects controllerFolderFor away from the
        // program folder.
        QVERIFY(writeFile(program + QStringLiteral("/tavolin-platform.ini"),
            "[install]\r\ndatafolder=" + QFile::encodeName(data) + "\r\n"));
        QVERIFY(writeFile(program + QStringLiteral("/infoTavolin.ini"), "[settings]\r\ndura=60\r\n"));
        QVERIFY(writeFile(program + QStringLiteral("/BD/data.mdb"), "delivered"));
        QVERIFY(writeFile(program + QStringLiteral("/idiomes/esp.ini"), "[a]\r\nb=c\r\n"));
        QVERIFY(writeFile(program + QStringLiteral("/ftp/configftp.ini"), "[ftp]\r\n"));
        QVERIFY(writeFile(program + QStringLiteral("/ftp/fetchvane"), "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(program + QStringLiteral("/ftp/fetchvane"), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/ftp/ultimaversio")));
        // Delivered files are read-only for the kiosk's user.
        QVERIFY(QFile::setPermissions(program + QStringLiteral("/infoTavolin.ini"), QFile::ReadOwner));

        // Besides returning the data folder, this call prepares it. All the checks below depend on
        // that.
        QCOMPARE(controllerFolderFor(program), data);

        // Whole delivered folders such as idiomes are linked as one link, but ultimaversio must be
        // a real folder.
        QVERIFY(QFileInfo(data + QStringLiteral("/idiomes")).isSymLink());
        QVERIFY(QFileInfo(data + QStringLiteral("/tavolin-platform.ini")).isSymLink());
        QVERIFY(QFileInfo(data + QStringLiteral("/ftp/fetchvane")).isSymLink());
        QVERIFY(QFileInfo(data + QStringLiteral("/ftp/ultimaversio")).isDir());
        for (const char *copied : {"/infoTavolin.ini", "/BD/data.mdb", "/ftp/configftp.ini"}) {
            const QFileInfo info(data + QLatin1String(copied));
            QVERIFY2(info.isFile() && !info.isSymLink(), copied);
            QVERIFY2(info.isWritable(), copied);
            // Copies carry no group or other read bits, even though the source was only
            // owner-readable.
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        }

        // The terminal's state is never overwritten by a later start, and what the operator put
        // in place of a link stays.
        QVERIFY(writeFile(data + QStringLiteral("/BD/data.mdb"), "the terminal's own"));
        // The link is replaced by one whose target need not exist; a later prepare must leave it
        // untouched.
        QVERIFY(QFile::remove(data + QStringLiteral("/idiomes")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), data + QStringLiteral("/idiomes")));
        // A new package version delivers new content.
        QVERIFY(writeFile(program + QStringLiteral("/SO/s1.wav"), "RIFF"));
        // A second prepare over an existing data folder only adds what is missing.
        QVERIFY(prepareDataFolder(program, data));
        QCOMPARE(readFile(data + QStringLiteral("/BD/data.mdb")), QByteArray("the terminal's own"));
        QCOMPARE(
            QFileInfo(data + QStringLiteral("/idiomes")).symLinkTarget(), dir.filePath(QStringLiteral("elsewhere")));
        QCOMPARE(readFile(data + QStringLiteral("/SO/s1.wav")), QByteArray("RIFF"));
    }

    void programFolderWithoutDataFolderIsTheControllerFolder()
    {
        QTemporaryDir dir;
        // The leading ';' comments the key out, so there is no data folder. The program folder is
        // used as is, and the count of 1 shows that nothing was created beside the ini.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("tavolin-platform.ini")), "[install]\r\n;datafolder=/x\r\n"));
        QCOMPARE(controllerFolderFor(dir.path()), dir.path());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    // READY=1 when the bar shows, then WATCHDOG=1 at half the timeout, sent to the socket the
    // environment named; the variables do not reach the programs the kiosk starts.
    void heartbeatReachesTheServiceManager()
    {
        QTemporaryDir dir;
        DatagramSink manager(dir.filePath(QStringLiteral("notify")));
        QVERIFY(manager.bound());
        qputenv("NOTIFY_SOCKET", QFile::encodeName(dir.filePath(QStringLiteral("notify"))));
        // 200000 µs is 200 ms; half of it is the 100 ms beat checked below.
        qputenv("WATCHDOG_USEC", "200000");
        // The watchdog applies only when WATCHDOG_PID names this process; the next test uses pid +
        // 1 to miss.
        qputenv("WATCHDOG_PID", QByteArray::number(qint64(::getpid())));
        const auto link = createServiceManager();
        // These must be checked after createServiceManager, which is what clears them.
        QVERIFY(qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"));
        QVERIFY(qEnvironmentVariableIsEmpty("WATCHDOG_USEC"));
        QCOMPARE(link->watchdogTimeout().count(), 200000);

        ServiceHeartbeat heartbeat(*link);
        QCOMPARE(heartbeat.beatIntervalMsecs(), 100);
        heartbeat.ready();
        QList<QByteArray> received;
        // Each poll adds the newly arrived datagrams to received. Three watchdog beats at 100 ms
        // take about 300 ms.
        WAIT_VERIFY((received += manager.take()).count(QByteArrayLiteral("WATCHDOG=1")) >= 3);
        // The first datagram may carry more lines after READY=1, such as STATUS, so only its start
        // is checked.
        QVERIFY(received.first().startsWith("READY=1"));

        heartbeat.stopping();
        // Here received is replaced rather than added to, so only what followed stopping() is
        // searched.
        WAIT_VERIFY((received = manager.take()).contains(QByteArrayLiteral("STOPPING=1")));
        QVERIFY(!heartbeat.isBeating());
    }

    // A watchdog meant for another process of the service, and no manager at all.
    void noBeatWithoutAWatchdogForThisProcess()
    {
        QTemporaryDir dir;
        DatagramSink manager(dir.filePath(QStringLiteral("notify")));
        qputenv("NOTIFY_SOCKET", QFile::encodeName(dir.filePath(QStringLiteral("notify"))));
        qputenv("WATCHDOG_USEC", "200000");
        qputenv("WATCHDOG_PID", QByteArray::number(qint64(::getpid()) + 1));
        const auto link = createServiceManager();
        // A pid that is not this one's yields no watchdog, so the heartbeat never starts beating.
        QCOMPARE(link->watchdogTimeout().count(), 0);
        ServiceHeartbeat heartbeat(*link);
        heartbeat.ready();
        QVERIFY(!heartbeat.isBeating());
        // READY=1 is still sent without a watchdog, as one datagram with the STATUS line.
        WAIT_VERIFY(manager.take().contains(QByteArrayLiteral("READY=1\nSTATUS=The kiosk bar is shown")));

        // The createServiceManager call above already cleared NOTIFY_SOCKET, so this manager finds
        // no socket to talk to.
        const auto none = createServiceManager();
        QVERIFY(!none->isManaged());
        QVERIFY(!none->notify("READY=1"));
    }

    // Each line reaches the journal with its priority and category as fields; a message of
    // several lines goes in the protocol's sized form, whole.
    void journalGetsTheCategoryAsAField()
    {
        QTemporaryDir dir;
        DatagramSink journal(dir.filePath(QStringLiteral("journal")));
        QVERIFY(journal.bound());
        // From here on, Qt's messages go to the socket at this path instead of stderr.
        QVERIFY(installJournalLogging(dir.filePath(QStringLiteral("journal"))));
        qCWarning(lcCoinsForTest) << "line noise";
        qCInfo(lcCoinsForTest, "two\nlines");
        // The default handler is restored before the socket's folder is removed, so later output
        // is not lost.
        qInstallMessageHandler(nullptr);

        QList<QByteArray> received;
        WAIT_VERIFY((received += journal.take()).size() >= 2);
        // qCWarning maps to syslog priority 4 and qCInfo to 6.
        QVERIFY(received[0].contains("PRIORITY=4\n"));
        QVERIFY(received[0].contains("SYSLOG_IDENTIFIER=tavolin\n"));
        QVERIFY(received[0].contains("TAVOLIN_CATEGORY=tavolin.coins\n"));
        QVERIFY(received[0].contains("MESSAGE=line noise\n"));
        QVERIFY(received[1].contains("PRIORITY=6\n"));
        // In the sized form the field name is followed by a 64-bit little-endian length, here 9
        // for "two\nlines", and then the data. The explicit size keeps the NUL bytes that a plain
        // literal would cut off.
        QVERIFY(received[1].contains(QByteArray("MESSAGE\n\x09\0\0\0\0\0\0\0two\nlines\n", 22)));
    }
};

// No widgets are involved, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(DeploymentTest)
#include "tst_deployment.moc"
