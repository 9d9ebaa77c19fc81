/*
 * Tests SharedFileTransaction, which changes one file in a server folder under a lock. The lock is
 * a folder named after the file plus ".lock", with an owner file inside. The transaction reads the
 * contents, passes them to a change callback, uploads the result and leaves only the file behind.
 * The helpers connect into /B1234, set a default owner and wait, and build an append change that
 * seeds a section header into an empty file. The cases cover creating the file with a local copy,
 * two processes writing at once, stale and live locks, a concurrent writer, a cut upload, a
 * read-only account and the owner file format.
 */
#include "net/SharedFile.h"
#include "platform/linux/CurlFtpEngine.h"
#include "support/FtpServers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

class TestSharedFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_local;

    // Returns null when connecting or entering /B1234 fails, so each test checks the pointer
    // first. The second credential is built from the user name, so the "ro" account gets its own.
    std::unique_ptr<FtpSession> connect(CurlFtpEngine &engine, const PyFtpServer &server, const QString &user = "rw")
    {
        auto session = engine.connect({server.server(), user, user + QStringLiteral("-secret")});
        if (!session || !session.value()->setServerDir("/B1234")) {
            return {};
        }
        return std::move(session.value());
    }

    // waitMsecs bounds how long run() may wait for a lock held by someone else;
    // aLiveLockKeepsOthersOut passes 600 so Busy comes quickly.
    static SharedFileTransaction::Options options(int waitMsecs = 10000)
    {
        SharedFileTransaction::Options o;
        o.owner = QStringLiteral("TERMINAL1");
        o.waitMsecs = waitMsecs;
        return o;
    }

    // The line is captured by value, so if the change is called again on a retry it appends the
    // same line once to the fresh contents.
    static SharedFileTransaction::Change append(const QByteArray &line)
    {
        return [line](QByteArray &contents) {
            if (contents.isEmpty()) {
                contents = "[settings]\r\n";
            }
            contents += line;
            return true;
        };
    }

    // Only the file itself is left in the company folder: no lock, no temporary file.
    static QStringList folderEntries(const PyFtpServer &server)
    {
        // Hidden is included, so a dot-named leftover would also be listed.
        return QDir(server.filePath("B1234")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static bool startServer(PyFtpServer &server)
    {
        QString error;
        if (!server.start(&error)) {
            qWarning().noquote() << error;
            return false;
        }
        // The company folder is made once the server runs, so connect() can enter /B1234.
        return QDir(server.root()).mkpath("B1234");
    }

private Q_SLOTS:
    void createsTheMissingFileAndKeepsALocalCopy()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server);
        QVERIFY(session);
        auto o = options();
        o.localCopy = m_local.filePath("usuaris.ini");
        // With localCopy set, the committed contents are also written to that local path.
        SharedFileTransaction transaction(*session, "usuaris.ini", o);
        const auto result = transaction.run(append("anna_1=anna\r\n"));
        QVERIFY2(result.committed(), qPrintable(result.error.text));
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\nanna_1=anna\r\n"));
        QCOMPARE(result.contents, QByteArray("[settings]\r\nanna_1=anna\r\n"));
        QFile local(o.localCopy);
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(local.readAll(), result.contents);
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});

        // Lines the change does not touch stay as they were; a change that changes nothing writes
        // nothing.
        QVERIFY(server.write("B1234/usuaris.ini", "; kept\r\n[settings]\r\nanna_1=anna\r\n"));
        const auto second = SharedFileTransaction(*session, "usuaris.ini", options()).run(append("bob_1=bob\r\n"));
        QVERIFY(second.committed());
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("; kept\r\n[settings]\r\nanna_1=anna\r\nbob_1=bob\r\n"));
        const auto none = SharedFileTransaction(*session, "usuaris.ini", options()).run([](QByteArray &) {
            return false;
        });
        QCOMPARE(none.outcome, SharedFileTransaction::Outcome::Unchanged);
        // Even when nothing is written, the result still reports the contents read from the
        // server.
        QCOMPARE(none.contents, QByteArray("; kept\r\n[settings]\r\nanna_1=anna\r\nbob_1=bob\r\n"));
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});
    }

    void twoTerminalsAddingAtOnceLoseNothing()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        // Two separate writer processes, each with its own connection, so the lock is the only
        // thing keeping their updates apart.
        QProcess first;
        QProcess second;
        const QStringList a{server.server(), "/B1234", "alpha", "20"};
        const QStringList b{server.server(), "/B1234", "beta", "20"};
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // SHARED_FILE_WRITER is a macro giving the writer program's path.
        first.start(QStringLiteral(SHARED_FILE_WRITER), a);
        second.start(QStringLiteral(SHARED_FILE_WRITER), b);
        // A generous limit, since each writer may wait up to a minute per entry for the lock.
        QVERIFY(first.waitForFinished(90000));
        QVERIFY(second.waitForFinished(90000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const QByteArray file = server.read("B1234/usuaris.ini");
        QVERIFY(file.startsWith("[settings]\r\n"));
        for (const char *prefix : {"alpha", "beta"}) {
            for (int i = 0; i < 20; ++i) {
                const QByteArray line = QByteArray(prefix) + '_' + QByteArray::number(i) + "=x\r\n";
                QVERIFY2(file.count(line) == 1, line.constData());
            }
        }
        // Each of the 40 lines appears exactly once and no other entry exists: a lost update would
        // drop a line, and a doubled retry would repeat one.
        QCOMPARE(file.count("=x\r\n"), 40);
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});
    }

    void breaksTheStaleLockOfADeadOwner()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QVERIFY(server.write("B1234/usuaris.ini", "[settings]\r\n"));
        // The owner's time is two minutes in the past, which is long enough for the lock to count
        // as stale with the default lease.
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-120);
        // The owner file format is the one checked in ownerFilesStateTheirTime.
        QVERIFY(server.write("B1234/usuaris.ini.lock/owner", sharedFileOwner("DEAD", 4242, longAgo, "0123")));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server);
        QVERIFY(session);
        const auto result = SharedFileTransaction(*session, "usuaris.ini", options()).run(append("c_1=c\r\n"));
        QVERIFY2(result.committed(), qPrintable(result.error.text));
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\nc_1=c\r\n"));
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});

        // A lock folder left without an owner is broken once it has stood still for a lease.
        QVERIFY(QDir(server.filePath("B1234")).mkdir("usuaris.ini.lock"));
        auto shortLease = options();
        // A one-second lease keeps the wait short before the ownerless lock folder is broken.
        shortLease.leaseSecs = 1;
        const auto later = SharedFileTransaction(*session, "usuaris.ini", shortLease).run(append("d_1=d\r\n"));
        QVERIFY2(later.committed(), qPrintable(later.error.text));
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});
    }

    void aLiveLockKeepsOthersOut()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QVERIFY(server.write("B1234/usuaris.ini", "[settings]\r\n"));
        // The owner's time is now, so the lock stays live through the whole 600 ms wait.
        const QByteArray live = sharedFileOwner("LIVE", 4242, QDateTime::currentDateTimeUtc(), "abcd");
        QVERIFY(server.write("B1234/usuaris.ini.lock/owner", live));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server);
        QVERIFY(session);
        bool changed = false;
        const auto result = SharedFileTransaction(*session, "usuaris.ini", options(600)).run([&](QByteArray &) {
            changed = true;
            return true;
        });
        // Busy means the change is never called, the file is untouched and the other owner's lock
        // file is left byte for byte.
        QCOMPARE(result.outcome, SharedFileTransaction::Outcome::Busy);
        QVERIFY(!changed);
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\n"));
        QCOMPARE(server.read("B1234/usuaris.ini.lock/owner"), live);
    }

    void aWriterIgnoringTheLockMakesItStartAgain()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QVERIFY(server.write("B1234/usuaris.ini", "[settings]\r\n"));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server);
        QVERIFY(session);
        int calls = 0;
        // On the first call the file is rewritten on the server behind the lock. The transaction
        // detects this, starts over with the new contents and calls the change a second time.
        const auto result = SharedFileTransaction(*session, "usuaris.ini", options()).run([&](QByteArray &contents) {
            if (++calls == 1) {
                // Another program writes the file behind the lock's back meanwhile.
                server.write("B1234/usuaris.ini", "[settings]\r\nintruder_1=i\r\n");
            }
            contents += "ours_1=o\r\n";
            return true;
        });
        QVERIFY2(result.committed(), qPrintable(result.error.text));
        QCOMPARE(calls, 2);
        QCOMPARE(result.attempts, 2);
        // The intruder's line is kept, because the second attempt appended to what the intruder
        // wrote.
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\nintruder_1=i\r\nours_1=o\r\n"));
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});
    }

    void aCutUploadLeavesTheServerFileAsItWas()
    {
        PyFtpServer::Options cutting;
        // The test server cuts uploads after 2000 bytes, and the 100000-byte line makes the upload
        // far longer than that.
        cutting.cutAfterBytes = 2000;
        PyFtpServer server(cutting);
        QVERIFY(startServer(server));
        const QByteArray original = "[settings]\r\nanna_1=anna\r\n";
        QVERIFY(server.write("B1234/usuaris.ini", original));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server);
        QVERIFY(session);
        const auto result =
            SharedFileTransaction(*session, "usuaris.ini", options()).run(append(QByteArray(100000, 'x') + "\r\n"));
        QCOMPARE(result.outcome, SharedFileTransaction::Outcome::Failed);
        QCOMPARE(result.error.kind, FtpErrorKind::Cut);
        // The cut upload does not replace the file, and whatever it left is cleaned up, so only
        // usuaris.ini remains.
        QCOMPARE(server.read("B1234/usuaris.ini"), original);
        QCOMPARE(folderEntries(server), QStringList{"usuaris.ini"});
    }

    void aReadOnlyAccountFailsAtOnce()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        QVERIFY(server.write("B1234/usuaris.ini", "[settings]\r\n"));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        auto session = connect(engine, server, "ro");
        QVERIFY(session);
        const auto result = SharedFileTransaction(*session, "usuaris.ini", options()).run(append("x=1\r\n"));
        // The account can read but not write, so the upload is refused; the result is Failed with
        // the kind Refused, and the file keeps its contents.
        QCOMPARE(result.outcome, SharedFileTransaction::Outcome::Failed);
        QCOMPARE(result.error.kind, FtpErrorKind::Refused);
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\n"));
    }

    void ownerFilesStateTheirTime()
    {
        const QDateTime when(QDate(2026, 5, 1), QTime(10, 30, 15), Qt::UTC);
        const QByteArray owner = sharedFileOwner("KIOSK-3", 77, when, "feed");
        // The owner file is key=value lines ending in newlines, with the time in UTC ISO form
        // ending in Z.
        QCOMPARE(owner, QByteArray("computer=KIOSK-3\npid=77\ntime=2026-05-01T10:30:15Z\ntoken=feed\n"));
        QCOMPARE(sharedFileOwnerTime(owner), when);
        // sharedFileOwnerTime gives an invalid QDateTime when the time line is missing or cannot
        // be parsed.
        QVERIFY(!sharedFileOwnerTime("computer=x\n").isValid());
        QVERIFY(!sharedFileOwnerTime("time=yesterday\n").isValid());
    }
};

QTEST_GUILESS_MAIN(TestSharedFile)
#include "tst_shared_file.moc"
