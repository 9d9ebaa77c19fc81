/*
 * Exercises the FTP engine and its free helpers: server-value parsing, wildcard walks over a name
 * list, password masking in log lines, and whole sessions against local test servers started
 * inside each test. A session test starts a PyFtpServer or VsftpdServer, builds a CurlFtpEngine
 * from settings(), connects, and drives the returned FtpSession through folder changes, transfers
 * and folder work. Server Options make the server drop idle connections, fail one command once,
 * cut a transfer or stay silent, so each error kind can be asserted. Every engine logs to the same
 * file in m_local. Most session tests end by checking through leftovers() that no partial download
 * file remains.
 */
#include "platform/linux/CurlFtpEngine.h"
#include "platform/linux/FtpLogFile.h"
#include "support/FtpServers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <thread>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Fills the buffer four bytes at a time from a generator with a fixed seed, so equal sizes always
// give equal content. Every size used here is a multiple of four, so the size/4 words cover every
// byte.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Returns "<missing>" rather than an empty array when the file cannot be opened, so a comparison
// fails visibly instead of matching expected empty content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opened (truncated) and every byte of the buffer was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// Makes FtpErrorKind a known Qt meta-type so it can be held in a QVariant.
Q_DECLARE_METATYPE(tavolin::FtpErrorKind)

class TestFtpEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_local;

    // Every call names the same log file inside m_local, so settings().logFile later points at the
    // file an engine built from these settings wrote to. The timeout is in seconds.
    CurlFtpSettings settings(int timeoutSecs = 5) const
    {
        CurlFtpSettings s;
        s.timeoutSecs = timeoutSecs;
        s.logFile = m_local.filePath(QStringLiteral("ftpw_pgm.log"));
        return s;
    }

    // Passwords follow one pattern: user "rw" logs in with "rw-secret", "ro" with "ro-secret". On
    // failure the error text is printed and a null pointer returned, so the caller's
    // QVERIFY(session) fails with the reason in the output.
    std::unique_ptr<FtpSession> connect(CurlFtpEngine &engine, const QString &server, const QString &user = "rw")
    {
        auto session = engine.connect({server, user, user + QStringLiteral("-secret")});
        if (!session) {
            qWarning().noquote() << session.error().text;
            return {};
        }
        return std::move(session.value());
    }

    // Lists files matching "*.part-*", hidden ones included, in the local folder. An empty list
    // means no transfer left a partial file behind.
    QStringList leftovers() const
    {
        return QDir(m_local.path()).entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden);
    }

private Q_SLOTS:
    // Accepted values default the port to 21 and may carry surrounding blanks. A bare IPv6 address
    // with several colons is taken whole as the host. For rejected rows the host and port columns
    // are never read.
    void parsesServerValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host") << "ftp.example.com" << true << "ftp.example.com" << 21;
        QTest::newRow("host and port") << " ftp.example.com:2121 " << true << "ftp.example.com" << 2121;
        QTest::newRow("address and port") << "127.0.0.1:21000" << true << "127.0.0.1" << 21000;
        QTest::newRow("bracketed IPv6 and port") << "[::1]:2121" << true << "::1" << 2121;
        QTest::newRow("bare IPv6") << "fe80::1" << true << "fe80::1" << 21;
        QTest::newRow("empty") << "" << false << "" << 0;
        QTest::newRow("port zero") << "host:0" << false << "" << 0;
        QTest::newRow("port too large") << "host:65536" << false << "" << 0;
        QTest::newRow("port not a number") << "host:ftp" << false << "" << 0;
        QTest::newRow("a path") << "host/dir" << false << "" << 0;
        QTest::newRow("user in it") << "user@host" << false << "" << 0;
        QTest::newRow("a URL") << "ftp://host" << false << "" << 0;
        QTest::newRow("a blank inside") << "ho st" << false << "" << 0;
    }

    void parsesServerValues()
    {
        QFETCH(QString, value);
        QFETCH(bool, ok);
        // For rejected values only the error kind is checked, and every rejected row expects
        // BadServer.
        const auto address = parseFtpServer(value);
        QCOMPARE(address.ok(), ok);
        if (ok) {
            QFETCH(QString, host);
            QFETCH(int, port);
            QCOMPARE(address.value().host, host);
            QCOMPARE(address.value().port, port);
        } else {
            QCOMPARE(address.error().kind, FtpErrorKind::BadServer);
        }
    }

    void matchesWildcardsOverAList()
    {
        const QStringList names{"ver.ini", "setup", "Setup.dat", "readme.txt", "setup.sig"};
        // Follows matchFtpFile from index 0, collecting each match and continuing from match.next.
        // It stops on an empty name (no further match) or when next is 0, which is what comes back
        // after the last name in the list.
        auto walk = [&](const QString &pattern) {
            QStringList found;
            int index = 0;
            for (;;) {
                const FtpMatch match = matchFtpFile(names, index, pattern);
                if (match.name.isEmpty()) {
                    break;
                }
                found << match.name;
                if (match.next == 0) {
                    break;
                }
                index = match.next;
            }
            return found;
        };
        // "Setup.dat" under "setup*" shows that matching ignores case, and the results keep list
        // order.
        QCOMPARE(walk("setup*"), (QStringList{"setup", "Setup.dat", "setup.sig"}));
        QCOMPARE(walk("*.ini"), QStringList{"ver.ini"});
        QCOMPARE(walk("?er.*"), QStringList{"ver.ini"});
        QCOMPARE(walk("*"), names);
        QCOMPARE(walk("nothing*"), QStringList());
        // The last name gives 0 as the place to go on from.
        QCOMPARE(matchFtpFile(names, 0, "setup.sig").next, 0);
        // "ver.ini" sits at index 0, so the place to go on from is index 1.
        QCOMPARE(matchFtpFile(names, 0, "ver.ini").next, 1);
        // "*" spans any run of characters. The second name lacks the final 'c', and an empty
        // pattern matches no non-empty name.
        QVERIFY(ftpWildcardMatches("*a*b*c", "xxaxxbxxc"));
        QVERIFY(!ftpWildcardMatches("*a*b*c", "xxaxxbxx"));
        QVERIFY(!ftpWildcardMatches("", "x"));
    }

    void masksPasswordsInLogLines()
    {
        // Masking upper-cases the command word, replaces everything after it (line end included)
        // with "****", and covers ACCT as well as PASS. Other commands pass unchanged.
        QCOMPARE(maskFtpSecrets("PASS rw-secret\r\n"), QByteArray("PASS ****"));
        QCOMPARE(maskFtpSecrets("pass x y"), QByteArray("PASS ****"));
        QCOMPARE(maskFtpSecrets("ACCT code"), QByteArray("ACCT ****"));
        QCOMPARE(maskFtpSecrets("PASV"), QByteArray("PASV"));
        QCOMPARE(maskFtpSecrets("USER rw"), QByteArray("USER rw"));
    }

    void roundTripsAMegabyteAndWorksTheServerFolder()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // The folder is made directly on the server's disk, under its root, before connecting.
        QVERIFY(QDir(server.root()).mkpath("B1234"));
        CurlFtpEngine engine(settings());
        auto session = connect(engine, server.server());
        QVERIFY(session);
        // The server's text is expected to name pyftpdlib, and a new session starts in "/".
        QVERIFY2(session->serverText().contains("pyftpdlib"), qPrintable(session->serverText()));
        QCOMPARE(session->serverDir(), QStringLiteral("/"));

        // setServerDir returns the folder the session is in after the change.
        const auto entered = session->setServerDir("/B1234");
        QVERIFY2(entered, qPrintable(entered.error().text));
        QCOMPARE(entered.value(), QStringLiteral("/B1234"));
        QVERIFY(session->setLocalDir(m_local.path()));

        // server.read reads the stored file straight from the server's disk, so the check compares
        // bytes without going back through the engine.
        const QByteArray payload = randomBytes(1 << 20);
        QVERIFY(writeFile(m_local.filePath("big.bin"), payload));
        const FtpStatus put = session->putFile("big.bin");
        QVERIFY2(put, qPrintable(put.error().text));
        QCOMPARE(server.read("B1234/big.bin"), payload);

        // Removing the local copy first makes sure the content checked next comes from the
        // download, not from the earlier file.
        QVERIFY(QFile::remove(m_local.filePath("big.bin")));
        const FtpStatus got = session->getFile("big.bin");
        QVERIFY2(got, qPrintable(got.error().text));
        QCOMPARE(readFile(m_local.filePath("big.bin")), payload);

        const auto info = session->fileInfo("big.bin");
        QVERIFY2(info, qPrintable(info.error().text));
        QCOMPARE(info.value().size, qint64(payload.size()));
        QVERIFY(info.value().modified.isValid());

        // Folder work with relative names, resolved against the current folder.
        QVERIFY(session->makeDir("lock"));
        // Making a folder that already exists is reported as Refused, not as success.
        const FtpStatus again = session->makeDir("lock");
        QCOMPARE(again.error().kind, FtpErrorKind::Refused);
        // uploadBytes takes the content first, then the remote name, and needs no local file;
        // downloadBytes returns the content directly.
        QVERIFY(session->uploadBytes("owner", "lock/owner"));
        QCOMPARE(session->downloadBytes("lock/owner").value(), QByteArray("owner"));
        QVERIFY(session->rename("big.bin", "renamed.bin"));
        const auto names = session->listNames();
        QVERIFY(names);
        // Compared as sets, so listing order is not asserted.
        QCOMPARE(QSet<QString>(names.value().begin(), names.value().end()), (QSet<QString>{"renamed.bin", "lock"}));
        QVERIFY(session->removeFile("lock/owner"));
        QVERIFY(session->removeDir("lock"));
        // An absolute path works alongside the relative names used above.
        QVERIFY(session->removeFile("/B1234/renamed.bin"));
        QVERIFY(!QFile::exists(server.filePath("B1234/renamed.bin")));

        // ".." goes up from "/B1234", and the returned value is the resulting folder.
        const auto up = session->setServerDir("..");
        QVERIFY(up);
        QCOMPARE(up.value(), QStringLiteral("/"));
        QVERIFY(leftovers().isEmpty());
    }

    void reportsWhatIsMissingOrRefused()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.write("pub/file.txt", "server copy");
        CurlFtpEngine engine(settings());

        // A wrong password yields no session and the Login kind.
        const auto wrongPassword = engine.connect({server.server(), "rw", "wrong"});
        QVERIFY(!wrongPassword);
        QCOMPARE(wrongPassword.error().kind, FtpErrorKind::Login);

        // On this server "ro" may read but not write.
        auto session = connect(engine, server.server(), "ro");
        QVERIFY(session);
        QVERIFY(session->setLocalDir(m_local.path()));

        // A missing folder: refused, and the current folder stays.
        QVERIFY(session->setServerDir("/pub"));
        // The refused change must leave serverDir() at the folder entered before it.
        const auto missingFolder = session->setServerDir("/B9999");
        QCOMPARE(missingFolder.error().kind, FtpErrorKind::NotFound);
        QCOMPARE(session->serverDir(), QStringLiteral("/pub"));

        // A missing file: nothing lands locally, an existing local file stays.
        QVERIFY(writeFile(m_local.filePath("absent.txt"), "local copy"));
        // The existing local copy must keep its content after a failed get, and no partial file
        // may remain.
        const FtpStatus missingFile = session->getFile("absent.txt");
        QCOMPARE(missingFile.error().kind, FtpErrorKind::NotFound);
        QCOMPARE(readFile(m_local.filePath("absent.txt")), QByteArray("local copy"));
        QCOMPARE(session->fileInfo("absent.txt").error().kind, FtpErrorKind::NotFound);

        // The read-only user may read but not write.
        QVERIFY(session->getFile("file.txt"));
        QCOMPARE(readFile(m_local.filePath("file.txt")), QByteArray("server copy"));
        QVERIFY(writeFile(m_local.filePath("file.txt"), "changed"));
        const FtpStatus upload = session->putFile("file.txt");
        QCOMPARE(upload.error().kind, FtpErrorKind::Refused);
        // replyCode carries the server's numeric reply alongside the kind.
        QCOMPARE(upload.error().replyCode, 550);
        QCOMPARE(server.read("pub/file.txt"), QByteArray("server copy"));
        QCOMPARE(session->makeDir("new").error().kind, FtpErrorKind::Refused);
        QCOMPARE(session->rename("file.txt", "other.txt").error().kind, FtpErrorKind::Refused);

        // Names that could smuggle a command are never sent.
        QCOMPARE(session->removeFile("x\r\nDELE file.txt").error().kind, FtpErrorKind::BadName);
        // A name climbing out with "../" is refused as BadName, like the CR LF name above.
        QCOMPARE(session->getFile("../etc/passwd").error().kind, FtpErrorKind::BadName);
        // A local folder that does not exist is a Local error, not a server one.
        QCOMPARE(session->setLocalDir(m_local.filePath("no-such-folder")).error().kind, FtpErrorKind::Local);
        // A password containing CR LF is refused by connect itself. The file still existing
        // afterwards shows the DELE never reached the server.
        const auto injected = engine.connect({server.server(), "rw", "x\r\nDELE pub/file.txt"});
        QCOMPARE(injected.error().kind, FtpErrorKind::BadName);
        QVERIFY(QFile::exists(server.filePath("pub/file.txt")));
        QVERIFY(leftovers().isEmpty());
    }

    void answersA421WithOneRetry()
    {
        PyFtpServer::Options options;
        // The server drops a connection idle for half a second and answers the first STOR with a
        // failure once.
        options.idleTimeoutSecs = 0.5;
        options.failOnce = {"STOR"};
        PyFtpServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.write("f.txt", "hello");
        CurlFtpEngine engine(settings());
        auto session = connect(engine, server.server());
        QVERIFY(session);
        QVERIFY(session->setLocalDir(m_local.path()));

        // The server drops the idle connection with 421; the next call still works.
        QTest::qWait(1500);
        const FtpStatus got = session->getFile("f.txt");
        QVERIFY2(got, qPrintable(got.error().text));
        QCOMPARE(readFile(m_local.filePath("f.txt")), QByteArray("hello"));

        // A 421 in answer to the command itself: one more try on a new connection.
        const FtpStatus put = session->uploadBytes("again", "g.txt");
        QVERIFY2(put, qPrintable(put.error().text));
        QCOMPARE(server.read("g.txt"), QByteArray("again"));
        // The log must record the 421 reply that triggered the retry.
        QVERIFY(readFile(settings().logFile).contains("421"));
    }

    void aSilentServerFailsWithinTheTimeout()
    {
        PyFtpServer::Options options;
        options.silent = true;
        PyFtpServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // One-second timeout against a server that never answers. The connect must end as Timeout
        // well inside the 5000 ms bound below.
        CurlFtpEngine engine(settings(1));
        QElapsedTimer elapsed;
        elapsed.start();
        const auto session = engine.connect({server.server(), "rw", "rw-secret"});
        QVERIFY(!session);
        QCOMPARE(session.error().kind, FtpErrorKind::Timeout);
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void aCutTransferLeavesTheLocalFileWhole()
    {
        PyFtpServer::Options options;
        // The server cuts the data connection after 100000 bytes of the one-mebibyte file.
        options.cutAfterBytes = 100000;
        PyFtpServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QByteArray payload = randomBytes(1 << 20);
        server.write("big.bin", payload);
        CurlFtpEngine engine(settings());
        auto session = connect(engine, server.server());
        QVERIFY(session);
        QVERIFY(session->setLocalDir(m_local.path()));
        QVERIFY(writeFile(m_local.filePath("big.bin"), "the good old copy"));

        // A cut download is reported as Cut, the old local content stays, and no partial file is
        // left.
        const FtpStatus got = session->getFile("big.bin");
        QVERIFY(!got);
        QCOMPARE(got.error().kind, FtpErrorKind::Cut);
        QCOMPARE(readFile(m_local.filePath("big.bin")), QByteArray("the good old copy"));
        QVERIFY(leftovers().isEmpty());

        // An upload cut off is reported too.
        QVERIFY(writeFile(m_local.filePath("up.bin"), payload));
        // The same payload is uploaded, and the server cuts that transfer too.
        const FtpStatus put = session->putFile("up.bin");
        QVERIFY(!put);
        QCOMPARE(put.error().kind, FtpErrorKind::Cut);
    }

    // Files beyond the limit cannot be written (EFBIG): a disk that fills up under the download.
    // The small file fails only when its last gathered bytes are written, the large one midway.
    void aDownloadThatCannotBeWrittenIsNeverInstalled_data()
    {
        // size is the server file in bytes; limit is the process file-size limit in bytes during
        // the download.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("at the last write") << 200000 << 100000;
        QTest::newRow("midway") << (3 << 20) << (1 << 20);
    }

    void aDownloadThatCannotBeWrittenIsNeverInstalled()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.write("big.bin", randomBytes(size));
        // The log file is switched off because its writes would also be subject to the lowered
        // file-size limit.
        CurlFtpSettings unlogged = settings();
        unlogged.logFile.clear();
        CurlFtpEngine engine(unlogged);
        auto session = connect(engine, server.server());
        QVERIFY(session);
        QVERIFY(session->setLocalDir(m_local.path()));
        QVERIFY(writeFile(m_local.filePath("big.bin"), "the good old copy"));

        // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with EFBIG instead of ending the
        // process. The old limit and handler are saved so they can be put back.
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(limit);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
        // Both limit and handler are restored straight after the get, before any check, so later
        // writes in the process run without the limit.
        const FtpStatus got = session->getFile("big.bin");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedSignal);

        QVERIFY(!got);
        // The failed local write is reported as Local, and the old file stays in place.
        QCOMPARE(got.error().kind, FtpErrorKind::Local);
        QCOMPARE(readFile(m_local.filePath("big.bin")), QByteArray("the good old copy"));
        QVERIFY(leftovers().isEmpty());
    }

    void cancelEndsACallFromAnotherThread()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        server.write("x", "x");
        // A 30-second timeout means only cancel can end the call inside the 10-second bound below.
        CurlFtpEngine engine(settings(30));
        auto session = connect(engine, server.server());
        QVERIFY(session);
        QVERIFY(server.pause()); // the server stops answering
        // The download blocks on this thread while the second thread cancels it after 300 ms.
        std::thread canceller([&]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            session->cancel();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const auto got = session->downloadBytes("x");
        // Joined before any check so the thread, which holds a reference to session, is finished.
        canceller.join();
        QVERIFY(server.resume());
        QCOMPARE(got.error().kind, FtpErrorKind::Cancelled);
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        // Once cancelled, the session refuses later calls with Cancelled even though the server
        // answers again.
        QCOMPARE(session->getFile("x").error().kind, FtpErrorKind::Cancelled);
    }

    void neverLogsThePassword()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        CurlFtpEngine engine(settings());
        auto session = connect(engine, server.server());
        QVERIFY(session);
        // The session is closed before the log is read. The log must hold USER with its name and
        // PASS masked, and never the password itself.
        session->close();
        const QByteArray log = readFile(settings().logFile);
        QVERIFY(log.contains("PASS ****"));
        QVERIFY(log.contains("USER rw"));
        QVERIFY(!log.contains("rw-secret"));
    }

    void keepsTheLogBounded()
    {
        QTemporaryDir dir;
        // Caps the log at 1000 bytes. One hundred writes of a 42-character reply exceed that
        // several times, so the file must have moved to ".old". Both files stay within the cap,
        // and the current one is not empty.
        FtpLogFile log(dir.filePath("get_pgm.log"), 1000);
        for (int i = 0; i < 100; ++i) {
            log.write('<', "200 a reply of some length to fill the log");
        }
        QVERIFY(QFileInfo(dir.filePath("get_pgm.log")).size() <= 1000);
        QVERIFY(QFileInfo(dir.filePath("get_pgm.log.old")).size() <= 1000);
        QVERIFY(QFileInfo(dir.filePath("get_pgm.log")).size() > 0);
    }

    void speaksTlsWhenTheServerOffersIt()
    {
        VsftpdServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.write("pub/hello.txt", "over TLS"));

        CurlFtpSettings trusted = settings();
        // Trusts the CA that issued the server's certificate.
        trusted.caFile = server.caFile();
        CurlFtpEngine engine(trusted);
        // vsftpd is logged into anonymously, with "kiosk@" as the password.
        auto session = engine.connect({server.server(), "anonymous", "kiosk@"});
        QVERIFY2(session, qPrintable(session.error().text));
        FtpSession &s = *session.value();
        QVERIFY(s.setServerDir("/pub"));
        QVERIFY(s.setLocalDir(m_local.path()));
        const QByteArray payload = randomBytes(300000);
        QVERIFY(writeFile(m_local.filePath("tls.bin"), payload));
        const FtpStatus put = s.putFile("tls.bin");
        QVERIFY2(put, qPrintable(put.error().text));
        QVERIFY(QFile::remove(m_local.filePath("tls.bin")));
        const FtpStatus got = s.getFile("tls.bin");
        QVERIFY2(got, qPrintable(got.error().text));
        QCOMPARE(readFile(m_local.filePath("tls.bin")), payload);
        QVERIFY(s.getFile("hello.txt"));
        QCOMPARE(readFile(m_local.filePath("hello.txt")), QByteArray("over TLS"));
        // The log shows that AUTH TLS was sent and names TLSv1.2.
        const QByteArray log = readFile(trusted.logFile);
        QVERIFY(log.contains("AUTH TLS"));
        QVERIFY(log.contains("TLSv1.2"));

        // A certificate from a CA the terminal does not know: no connection.
        CurlFtpSettings untrusted = settings();
        // With a CA that did not issue the server's certificate, connect fails with the Tls kind.
        untrusted.caFile = server.otherCaFile();
        CurlFtpEngine stranger(untrusted);
        const auto refused = stranger.connect({server.server(), "anonymous", "kiosk@"});
        QVERIFY(!refused);
        QCOMPARE(refused.error().kind, FtpErrorKind::Tls);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFtpEngine)
#include "tst_ftp_engine.moc"
