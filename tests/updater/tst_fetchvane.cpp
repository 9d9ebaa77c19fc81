// The updater program itself, started as a terminal starts it, against a private FTP server that
// offers a release signed with a key pair made here. The restart command only records the call.
#include "platform/Crypto.h"
#include "platform/linux/CurlFtpEngine.h"
#include "support/FtpServers.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"
#include "updater/Release.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The release every test offers: an installer and two more files, one big enough that a cut
// transfer breaks it in the middle.
const QList<std::pair<QString, QByteArray>> releaseFiles{
    {QStringLiteral("setup"), QByteArray("#!/bin/sh\necho installed\n")},
    {QStringLiteral("data.bin"), QByteArray(300000, 'd')},
    {QStringLiteral("readme.txt"), QByteArray("release notes\n")},
};

QByteArray versionFile(const QString &version)
{
    return "[settings]\r\nverftp=" + version.toUtf8() + "\r\n";
}

class UpdateRig
{
public:
    explicit UpdateRig(PyFtpServer::Options options = {})
        : server(std::move(options))
    { }

    bool setUp(QString *error)
    {
        if (!server.start(error)) {
            return false;
        }
        const QString ftp = folder.controllerFolder() + QStringLiteral("/ftp");
        QDir().mkpath(ftp);
        QDir().mkpath(folder.filePath(QStringLiteral("keys")));
        QDir(server.root()).mkpath(QStringLiteral("updates"));
        if (!crypto::makeEd25519KeyPair(privateKey(), ftp + QStringLiteral("/release.pub"))) {
            *error = QStringLiteral("no key pair");
            return false;
        }
        if (!QFile::copy(buildDir() + QStringLiteral("/updater/fetchvane"), ftp + QStringLiteral("/fetchvane"))) {
            *error = QStringLiteral("the updater is not built");
            return false;
        }
        // No pause before the restart: the tests wait for nothing that is not needed.
        QFile platform(folder.controllerFolder() + QStringLiteral("/tavolin-platform.ini"));
        platform.open(QIODevice::Append);
        platform.write("[update]\nrestartdelay=0\n");
        platform.close();
        setConfig(QStringLiteral("*"), QStringLiteral("9"));
        setRemaining(QStringLiteral("00:00:00"));
        folder.write(QStringLiteral("controller/ftp/ver.ini"), versionFile(QStringLiteral("9")));
        // The release that is current before the run.
        folder.write(QStringLiteral("controller/ftp/ultimaversio/setup"), "previous release\n");
        return true;
    }

    QString privateKey() const { return folder.filePath(QStringLiteral("keys/release.pem")); }
    QString ftpFile(const QString &name) const { return folder.controllerFolder() + QStringLiteral("/ftp/") + name; }
    QByteArray local(const QString &name) const { return folder.read(QStringLiteral("controller/ftp/") + name); }

    void setConfig(const QString &releasePattern, const QString &installed)
    {
        folder.write(QStringLiteral("controller/ftp/configftp.ini"),
            QStringLiteral("[settings]\r\nservidor=%1\r\nusuari=rw\r\ncontrasenya=rw-secret\r\n"
                           "direcotrilectura=/updates\r\nfitxerVer=ver.in?\r\nfitxerApp=%2\r\nverpc=%3\r\n")
                .arg(server.server(), releasePattern, installed)
                .toUtf8());
    }

    void setRemaining(const QString &remaining)
    {
        folder.write(QStringLiteral("controller/infoTavolin.ini"),
            QStringLiteral("[settings]\r\nidioma=ang\r\ntempsRestant=%1\r\n").arg(remaining).toUtf8());
    }

    // Signs the release as `signedVersion` (with `key`, the rig's own by default) and offers it on
    // the server as `offered`.
    bool offer(const QString &offered, const QString &signedVersion = {}, const QString &key = {})
    {
        const QString source = folder.filePath(QStringLiteral("release-") + offered);
        QDir().mkpath(source);
        for (const auto &[name, bytes] : releaseFiles) {
            if (!folder.write(QStringLiteral("release-") + offered + QLatin1Char('/') + name, bytes)) {
                return false;
            }
        }
        if (!release::signFolder(
                source, signedVersion.isEmpty() ? offered : signedVersion, key.isEmpty() ? privateKey() : key)) {
            return false;
        }
        for (const QString &name : QDir(source).entryList(QDir::Files)) {
            QFile::remove(server.filePath(QStringLiteral("updates/") + name));
            if (!QFile::copy(QDir(source).filePath(name), server.filePath(QStringLiteral("updates/") + name))) {
                return false;
            }
        }
        return server.write(QStringLiteral("updates/ver.ini"), versionFile(offered));
    }

    void start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(ftpFile(QStringLiteral("fetchvane")), QStringList());
    }

    // Runs the updater to its end; the log memo's lines, as the program reports them.
    QStringList run()
    {
        start();
        process.waitForFinished(60000);
        return logLines();
    }

    QStringList logLines()
    {
        m_log += QString::fromUtf8(process.readAllStandardError());
        QStringList lines;
        for (const QString &line : m_log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype at = line.indexOf(QLatin1String("tavolin.updater: "));
            if (at >= 0) {
                lines << line.mid(at + 17);
            }
        }
        return lines;
    }

    bool restarted() const { return QFile::exists(folder.restartLog()); }

    // The files of the current release and their contents.
    QMap<QString, QByteArray> currentRelease() const
    {
        QMap<QString, QByteArray> files;
        const QDir dir(ftpFile(QStringLiteral("ultimaversio")));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::ReadOnly);
            files.insert(name, f.readAll());
        }
        return files;
    }

    TestFolder folder;
    PyFtpServer server;
    QProcess process;

private:
    QString m_log;
};

} // namespace

class TestFetchvane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Versions compare as text; a manual update (both versions "1") fetches only the version file
    // when the server offers "1" too.
    void versionsCompareAsText_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("hadRelease"); // a current release folder before the run
        QTest::newRow("equal") << QStringLiteral("9") << QStringLiteral("9") << false << true;
        QTest::newRow("manual update, server offers 1") << QStringLiteral("1") << QStringLiteral("1") << false << true;
        QTest::newRow("10 and 9") << QStringLiteral("10") << QStringLiteral("9") << true << true;
        QTest::newRow("1 and 01, no release folder yet")
            << QStringLiteral("1") << QStringLiteral("01") << true << false;
    }

    void versionsCompareAsText()
    {
        QFETCH(QString, offered);
        QFETCH(QString, installed);
        QFETCH(bool, fetched);
        QFETCH(bool, hadRelease);
        UpdateRig rig;
        QString error;
        QVERIFY2(rig.setUp(&error), qPrintable(error));
        if (!hadRelease) {
            QVERIFY(QDir(rig.ftpFile(QStringLiteral("ultimaversio"))).removeRecursively());
        }
        rig.setConfig(QStringLiteral("*"), installed);
        QVERIFY(rig.offer(offered));
        const QByteArray verIniBefore = rig.local(QStringLiteral("ver.ini"));
        const auto previous = rig.currentRelease();

        const QStringList log = rig.run();
        QCOMPARE(rig.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rig.process.exitCode(), 0);
        QVERIFY2(log.contains(QStringLiteral("XFER mode set to BINARY")), qPrintable(log.join(u'\n')));
        // The engine's log beside the updater holds the memo's lines, never the password.
        const QByteArray engineLog = rig.local(QStringLiteral("get_pgm.log"));
        QVERIFY(engineLog.contains("XFER mode set to BINARY"));
        QVERIFY(engineLog.contains("PASS ****"));
        QVERIFY(!engineLog.contains("rw-secret"));
        QVERIFY(!QFileInfo::exists(rig.ftpFile(QStringLiteral("ultimaversio.partial"))));
        QVERIFY(!QFileInfo::exists(rig.ftpFile(QStringLiteral("ver.ini.download"))));
        if (!fetched) {
            QCOMPARE(log.filter(QStringLiteral("Downloading file")),
                QStringList{QStringLiteral("Downloading file \"ver.ini\" ")});
            QCOMPARE(rig.currentRelease(), previous);
            QCOMPARE(rig.local(QStringLiteral("ver.ini")), verIniBefore);
            QVERIFY(!log.contains(QStringLiteral("Restarting")));
            QVERIFY(!rig.restarted());
            return;
        }

        // Every name the pattern matches, in the server's list order, each with its "OK".
        CurlFtpEngine engine(CurlFtpSettings{});
        auto session = engine.connect({rig.server.server(), QStringLiteral("rw"), QStringLiteral("rw-secret")});
        QVERIFY(session && session.value()->setServerDir(QStringLiteral("/updates")));
        const QStringList listing = session.value()->listNames().value();
        QCOMPARE(listing.size(), releaseFiles.size() + 3); // the manifest, its signature and ver.ini
        QStringList expected;
        for (const QString &name : listing) {
            expected << QStringLiteral("Downloading file \"%1\" ").arg(name) << QStringLiteral("OK");
        }
        expected << QStringLiteral("%1 files downloaded").arg(listing.size());
        const qsizetype from =
            log.indexOf(expected.first(), log.indexOf(QStringLiteral("Downloading file \"ver.ini\" ")) + 1);
        QVERIFY2(from > 0, qPrintable(log.join(u'\n')));
        QCOMPARE(log.mid(from, expected.size()), expected);
        QVERIFY(log.contains(QStringLiteral("Release %1 verified").arg(offered)));

        // The release is current, exactly as signed; the version file that the server's pattern
        // also matched never lands among it.
        const auto current = rig.currentRelease();
        QCOMPARE(current.size(), releaseFiles.size() + 2);
        for (const auto &[name, bytes] : releaseFiles) {
            QCOMPARE(current.value(name), bytes);
        }
        QVERIFY(release::verifyFolder(
            rig.ftpFile(QStringLiteral("ultimaversio")), offered, rig.ftpFile(QStringLiteral("release.pub"))));
        QVERIFY(QFileInfo(rig.ftpFile(QStringLiteral("ultimaversio/setup"))).isExecutable());
        QCOMPARE(rig.local(QStringLiteral("ver.ini")), versionFile(offered));
        QCOMPARE(log.last(), QStringLiteral("Restarting"));
        WAIT_VERIFY(rig.restarted());
    }

    // Whatever goes wrong with the release, the terminal stays as it was: the current release,
    // "ver.ini" and no restart, with the reason in the log.
    void failedReleaseChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file missing on the server") << QStringLiteral("missing") << QStringLiteral("is missing");
        QTest::newRow("transfer cut in the middle") << QStringLiteral("cut") << QStringLiteral("Cannot download file");
        QTest::newRow("file differs from its hash")
            << QStringLiteral("altered") << QStringLiteral("not the one signed");
        QTest::newRow("signature does not verify") << QStringLiteral("foreign key") << QStringLiteral("signature");
        QTest::newRow("manifest of another version")
            << QStringLiteral("other version") << QStringLiteral("signed as version \"11\"");
        QTest::newRow("no manifest") << QStringLiteral("no manifest") << QStringLiteral("Cannot download file");
    }

    void failedReleaseChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        PyFtpServer::Options options;
        if (fault == QLatin1String("cut")) {
            options.cutAfterBytes = 100000;
        }
        UpdateRig rig(options);
        QString error;
        QVERIFY2(rig.setUp(&error), qPrintable(error));
        QString key;
        if (fault == QLatin1String("foreign key")) {
            key = rig.folder.filePath(QStringLiteral("keys/other.pem"));
            QVERIFY(crypto::makeEd25519KeyPair(key, rig.folder.filePath(QStringLiteral("keys/other.pub"))));
        }
        QVERIFY(rig.offer(
            QStringLiteral("10"), fault == QLatin1String("other version") ? QStringLiteral("11") : QString(), key));
        if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(rig.server.filePath(QStringLiteral("updates/readme.txt"))));
        } else if (fault == QLatin1String("altered")) {
            QVERIFY(rig.server.write(QStringLiteral("updates/data.bin"), QByteArray(300000, 'e')));
        } else if (fault == QLatin1String("no manifest")) {
            QVERIFY(QFile::remove(rig.server.filePath(QStringLiteral("updates/release.manifest"))));
        }
        const QByteArray verIniBefore = rig.local(QStringLiteral("ver.ini"));
        const auto previous = rig.currentRelease();

        const QStringList log = rig.run();
        QCOMPARE(rig.process.exitCode(), 0);
        QVERIFY2(log.filter(reason).size() > 0, qPrintable(log.join(u'\n')));
        QVERIFY(log.contains(QStringLiteral("No restart: the release was not made current")));
        QVERIFY(!log.contains(QStringLiteral("Restarting")));
        QVERIFY(!rig.restarted());
        QCOMPARE(rig.local(QStringLiteral("ver.ini")), verIniBefore);
        QCOMPARE(rig.currentRelease(), previous);
        QVERIFY(!QFileInfo::exists(rig.ftpFile(QStringLiteral("ultimaversio.partial"))));
        QVERIFY(!QFileInfo::exists(rig.ftpFile(QStringLiteral("ver.ini.download"))));
    }

    // Names from the server's listing land only inside the staging folder: a climbing name is
    // refused (the engine keeps only the last part of a name with '/', which is then no file of
    // the release and stops it), and a file named like the updater's own settings never replaces
    // them.
    void serverNamesLandOnlyWhereTheyBelong_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("installed");
        QTest::newRow("backslash and dot-dot")
            << QStringList{QStringLiteral("..\\x"), QStringLiteral("..")} << 2 << true;
        QTest::newRow("slash") << QStringList{QStringLiteral("../x")} << 0 << false;
    }

    void serverNamesLandOnlyWhereTheyBelong()
    {
        QFETCH(QStringList, listed);
        QFETCH(int, refused);
        QFETCH(bool, installed);
        PyFtpServer::Options options;
        options.extraNames = listed;
        UpdateRig rig(options);
        QString error;
        QVERIFY2(rig.setUp(&error), qPrintable(error));
        QVERIFY(rig.server.write(QStringLiteral("x"), "outside the release folder\n"));
        QVERIFY(rig.server.write(QStringLiteral("updates/configftp.ini"), "[settings]\r\nservidor=evil.example\r\n"));
        QVERIFY(rig.offer(QStringLiteral("10")));
        const QByteArray configBefore = rig.local(QStringLiteral("configftp.ini"));
        const auto previous = rig.currentRelease();

        const QStringList log = rig.run();
        QCOMPARE(log.count(QStringLiteral("Refused file name")), refused);
        QCOMPARE(rig.local(QStringLiteral("configftp.ini")), configBefore);
        for (const QString &outside : {QStringLiteral("/x"), QStringLiteral("/ftp/x"), QStringLiteral("/ftp/..\\x")}) {
            QVERIFY2(!QFileInfo::exists(rig.folder.controllerFolder() + outside), qPrintable(outside));
        }
        QVERIFY(!rig.currentRelease().contains(QStringLiteral("configftp.ini")));
        if (installed) {
            // The signed release itself is still good and made current.
            QVERIFY(log.contains(QStringLiteral("Release 10 verified")));
            WAIT_VERIFY(rig.restarted());
        } else {
            QCOMPARE(rig.currentRelease(), previous);
            QVERIFY(!rig.restarted());
        }
    }

    // A restart would end the customer's programs: it waits, banner hidden, until no credit is left.
    void restartWaitsForThePaidSession()
    {
        UpdateRig rig;
        QString error;
        QVERIFY2(rig.setUp(&error), qPrintable(error));
        QVERIFY(rig.offer(QStringLiteral("10")));
        rig.setRemaining(QStringLiteral("00:10:00"));
        rig.start();
        WAIT_VERIFY2(
            rig.logLines().contains(QStringLiteral("A paid session is running: the restart waits until it ends")),
            rig.logLines().join(u'\n'));
        // The release is already current and offered; only the restart waits.
        QCOMPARE(rig.local(QStringLiteral("ver.ini")), versionFile(QStringLiteral("10")));
        QVERIFY(!rig.process.waitForFinished(2500));
        QVERIFY(!rig.restarted());

        rig.setRemaining(QStringLiteral("00:00:00"));
        WAIT_VERIFY(rig.restarted());
        QVERIFY(rig.process.waitForFinished(20000));
        QCOMPARE(rig.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFetchvane)
#include "tst_fetchvane.moc"
