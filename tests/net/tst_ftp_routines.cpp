/*
 * Drives the FTP routine layer the way its callers do, through one FtpContext. The context holds
 * the connection fields, the server and local folders, the file name and the open session.
 * ConnectaFtp comes first and fills in the session. The folder, download and upload routines work
 * on that session, and TancaFtp clears it, after which they refuse. A second test shows that a
 * wrong password or an empty server leaves no session.
 */
#include "net/FtpRoutines.h"
#include "platform/linux/CurlFtpEngine.h"
#include "support/FtpServers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

class TestFtpRoutines : public QObject
{
    Q_OBJECT

    static QByteArray readFile(const QString &path)
    {
        // A file that cannot be opened reads as "<missing>", which no expected content equals. A
        // failed download therefore fails the comparison instead of matching an empty file.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // The callers' order: connect, server folder, file and local folder, get and put, close.
    void runTheCallersSequence()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.write("B1234/usuaris.ini", "[settings]\r\n"));
        QTemporaryDir local;
        CurlFtpEngine engine(CurlFtpSettings{5, {}, local.filePath("ftpw_pgm.log")});

        FtpContext ftp;
        ftp.FtpServidor = server.server();
        ftp.FtpUsuari = "rw";
        ftp.FtpContrasenya = "rw-secret";
        ftp.FtpDirServidor = "/";
        ftp.FtpFitxer = "usuaris.ini";
        QVERIFY(ConnectaFtp(engine, ftp));
        // After connecting, the server folder is kept as given and the local folder defaults to
        // the process's current folder.
        QCOMPARE(ftp.FtpDirServidor, QStringLiteral("/"));
        QCOMPARE(ftp.FtpDirLocal, QDir::currentPath());

        ftp.FtpDirServidor = "/B1234";
        QVERIFY(CanviaDirServidorFtp(ftp));
        QCOMPARE(ftp.FtpDirServidor, QStringLiteral("/B1234"));
        ftp.FtpDirLocal = local.path();
        QVERIFY(CanviaDirLocalFtp(ftp));
        QVERIFY(BaixaFitxerFtp(ftp));
        QCOMPARE(readFile(local.filePath("usuaris.ini")), QByteArray("[settings]\r\n"));

        // Appending to the downloaded copy and uploading it shows that PujaFitxerFtp sends the
        // local file of that name into the current server folder.
        QFile changed(local.filePath("usuaris.ini"));
        QVERIFY(changed.open(QIODevice::Append));
        changed.write("anna_1=anna\r\n");
        changed.close();
        QVERIFY(PujaFitxerFtp(ftp));
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\nanna_1=anna\r\n"));

        // A folder that is not there: no, and the folder stays as it was.
        ftp.FtpDirServidor = "/B9999";
        QVERIFY(!CanviaDirServidorFtp(ftp));
        ftp.FtpDirLocal = local.filePath("missing");
        QVERIFY(!CanviaDirLocalFtp(ftp));
        ftp.FtpFitxer = "absent.ini";
        // A missing file is reported with the kind NotFound, not just as a general failure.
        QCOMPARE(BaixaFitxerFtp(ftp).error().kind, FtpErrorKind::NotFound);

        TancaFtp(ftp);
        // With the session cleared, download and folder change both refuse.
        QVERIFY(!ftp.session);
        QVERIFY(!BaixaFitxerFtp(ftp));
        QVERIFY(!CanviaDirServidorFtp(ftp));
    }

    void aFailedConnectionLeavesNoSession()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QTemporaryDir local;
        CurlFtpEngine engine(CurlFtpSettings{5, {}, local.filePath("ftpw_pgm.log")});
        FtpContext ftp;
        ftp.FtpServidor = server.server();
        ftp.FtpUsuari = "rw";
        ftp.FtpContrasenya = "not the password";
        QVERIFY(!ConnectaFtp(engine, ftp));
        QVERIFY(!ftp.session);
        ftp.FtpServidor = QString();
        // An empty server name also fails to connect.
        QVERIFY(!ConnectaFtp(engine, ftp));
    }
};

QTEST_GUILESS_MAIN(TestFtpRoutines)
#include "tst_ftp_routines.moc"
