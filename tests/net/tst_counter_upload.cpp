#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "net/PujaContadors.h"
#include "platform/linux/CurlFtpEngine.h"
#include "support/FtpServers.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tavolin;
using namespace tavolin::test;

class TestCounterUpload : public QObject
{
    Q_OBJECT

    QTemporaryDir m_program;

    // Every call rewrites the same infoTavolin.ini in m_program, so the values below are whatever
    // the latest call set. The results of writeString are discarded.
    IniFile settings(const QString &server) const
    {
        IniFile ini(m_program.filePath("infoTavolin.ini"));
        (void)ini.writeString(keys::settings, keys::txtServidorFTP, server);
        (void)ini.writeString(keys::settings, keys::txtUsuariFTP, "rw");
        (void)ini.writeString(keys::settings, keys::txtContrasenyaFTP, "rw-secret");
        (void)ini.writeString(keys::settings, keys::contaconexions, "12");
        (void)ini.writeString(keys::settings, keys::contasesionsobertes, "3");
        (void)ini.writeString(keys::settings, keys::impparcial, "10,5");
        (void)ini.writeString(keys::settings, keys::imptotal, "200");
        return ini;
    }

    // A fixed moment, so the FECHA line in the expected contents is predictable.
    static QDateTime when() { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 30)); }

private Q_SLOTS:
    // The distributor's reader expects this file byte for byte, takings crosswise.
    void writesTheCounterFile()
    {
        // Takings are crosswise: IMPORTE_TOTAL carries the impparcial setting "10,5" and
        // IMPORTE_PARCIAL carries imptotal "200", with the decimal comma kept as written. The 12
        // and 3 come straight from contaconexions and contasesionsobertes.
        const QByteArray expected = "[settings]\r\n"
                                    "MAQUINA=KIOSK7\r\n"
                                    "FECHA=07/03/2026 09:05:30\r\n"
                                    "CONEXIONES_TOTALES=12\r\n"
                                    "SESIONES_ABIERTAS=3\r\n"
                                    "IMPORTE_TOTAL=10,5\r\n"
                                    "IMPORTE_PARCIAL=200\r\n";
        // The letter " B " is trimmed before it joins the digits, which gives the folder B1234.
        // The file name is the machine name plus ".txt".
        const auto upload = prepareCounterUpload(
            true, " B ", "1234", settings("127.0.0.1:1"), "KIOSK7", when(), m_program.path(), Regional::standard());
        QVERIFY(upload);
        QCOMPARE(upload->contents, expected);
        QCOMPARE(upload->companyFolder, QStringLiteral("B1234"));
        QCOMPARE(upload->fileName, QStringLiteral("KIOSK7.txt"));
        QCOMPARE(upload->account.user, QStringLiteral("rw"));
    }

    // Each row breaks one condition: the box must be ticked, the letter must not be blank, the
    // digits must not be empty, and the folder name must not act as a path. "/" or "." joined with
    // "." is refused. Any one failing means no upload is prepared.
    void uploadsOnlyWhenTheConditionsHold_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("all there") << true << "B"
                                   << "1234" << true;
        QTest::newRow("box not ticked") << false << "B"
                                        << "1234" << false;
        QTest::newRow("tax letter empty") << true << ""
                                          << "1234" << false;
        QTest::newRow("tax letter blank") << true << "  "
                                          << "1234" << false;
        QTest::newRow("digits empty") << true << "B"
                                      << "" << false;
        QTest::newRow("letter that is a path") << true << "/"
                                               << "1234" << false;
        QTest::newRow("letter that climbs") << true << "."
                                            << "." << false;
    }

    void uploadsOnlyWhenTheConditionsHold()
    {
        QFETCH(bool, ticked);
        QFETCH(QString, letter);
        QFETCH(QString, digits);
        QFETCH(bool, prepared);
        const auto upload = prepareCounterUpload(
            ticked, letter, digits, settings("127.0.0.1:1"), "KIOSK7", when(), m_program.path(), Regional::standard());
        // Only whether an upload was prepared is compared here; the contents are checked in
        // writesTheCounterFile.
        QCOMPARE(upload.has_value(), prepared);
    }

    void uploadsIntoTheCompanyFolder()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        // Only the company folder is created here, and the upload is expected to write into it as
        // it is.
        QVERIFY(QDir(server.root()).mkpath("DocsArbanex/B1234"));
        CurlFtpEngine engine(CurlFtpSettings{5, {}, {}});
        const auto upload = prepareCounterUpload(
            true, "B", "1234", settings(server.server()), "KIOSK7", when(), m_program.path(), Regional::standard());
        QVERIFY(upload);
        // The status converts to bool, and on failure its error text becomes the test message.
        const FtpStatus status = runCounterUpload(engine, *upload);
        QVERIFY2(status, qPrintable(status.error().text));
        QCOMPARE(server.read("DocsArbanex/B1234/KIOSK7.txt"), upload->contents);
        // The file stays in the program folder.
        QFile local(m_program.filePath("KIOSK7.txt"));
        QVERIFY(local.open(QIODevice::ReadOnly));
        QCOMPARE(local.readAll(), upload->contents);
    }

    void aMissingCompanyFolderUploadsNothingAndCloses()
    {
        PyFtpServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(QDir(server.root()).mkpath("DocsArbanex"));
        QTemporaryDir logs;
        CurlFtpEngine engine(CurlFtpSettings{5, {}, logs.filePath("ftpw_pgm.log")});
        const auto upload = prepareCounterUpload(
            true, "B", "9999", settings(server.server()), "KIOSK7", when(), m_program.path(), Regional::standard());
        QVERIFY(upload);
        // The local copy left by earlier tests is removed first, so the last check proves that a
        // failed run leaves no local file behind.
        QFile::remove(m_program.filePath("KIOSK7.txt"));
        bool sawSession = false;
        bool closed = false;
        // The callback gets the session when one opens and null when it closes. sawSession latches
        // the first case, and closed records whether the latest call was the null one.
        QVERIFY(!runCounterUpload(engine, *upload, [&](FtpSession *session) {
            sawSession = sawSession || session;
            closed = !session;
        }));
        QVERIFY(sawSession);
        QVERIFY(closed);
        // The parent folder stays empty: no B9999 folder and no stray file were created on the
        // server.
        QCOMPARE(QDir(server.filePath("DocsArbanex")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), {});
        QVERIFY(!QDir(server.root()).exists("DocsArbanex/B9999"));
        QVERIFY(!QFile::exists(m_program.filePath("KIOSK7.txt")));
    }

    // The upload runs on a worker: a silent server never holds a timer on the interface thread.
    void aSilentServerNeverDelaysAClockTick()
    {
        PyFtpServer::Options options;
        options.silent = true;
        PyFtpServer server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        CurlFtpEngine engine(CurlFtpSettings{3, {}, {}});
        const IniFile ini = settings(server.server());
        CounterUploader uploader(
            [&]() {
                return &engine;
            },
            [&]() {
                return prepareCounterUpload(
                    true, "B", "1234", ini, "KIOSK7", when(), m_program.path(), Regional::standard());
            });
        QSignalSpy finished(&uploader, &CounterUploader::finished);

        // A one-second clock like the kiosk's, timed on the monotonic clock.
        QTimer clock;
        // Ticks every 100 ms, so a gap of a second or more would mean the event loop was held
        // while the upload ran.
        clock.setInterval(100);
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        connect(&clock, &QTimer::timeout, this, [&]() {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        clock.start();
        // Starts the upload and returns at once, so running() is already true on the next line.
        uploader.TmPujaContadorsTimer();
        QVERIFY(uploader.running());
        uploader.TmPujaContadorsTimer(); // still running: skipped
        WAIT_VERIFY(finished.count() == 1);
        // The silent server never answers, so the single finished signal carries false.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
        QVERIFY(!uploader.running());
    }
};

// Runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCounterUpload)
#include "tst_counter_upload.moc"
