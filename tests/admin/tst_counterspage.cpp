// The counters page of the console, the report schedule of the mail page, and the report sent
// from the running kiosk through a loopback mail server.
#include "admin/Configuracio.h"
#include "admin/CountersReport.h"
#include "admin/console/CountersPage.h"
#include "admin/console/ReportPage.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Localitzacio.h"
#include "platform/Crypto.h"
#include "platform/linux/CurlMailer.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/SmtpServer.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Answers every balloon with OK while it lives and keeps their texts.
class Balloons final : public QObject
{
public:
    // Polls every 10 ms because a modal balloon runs its own event loop; a timer firing inside
    // that loop can still answer it.
    Balloons()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Only the assistant balloon, named "Asistent", is answered; other modal dialogs are
            // left for whenModal handlers.
            if (!modal || modal->objectName() != QLatin1String("Asistent")) {
                return;
            }
            if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                texts << text->text();
            }
            if (auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                ok->click();
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Reads the Spanish text of a console message, so tests compare against the shipped file instead
// of a copied string.
QString consoleMessage(const QString &key)
{
    return LanguageTexts(sourceDir() + QStringLiteral("/dist/idiomes/esp.ini"))
        .text(QStringLiteral("MsgBox_MenuConfiguracio"), key);
}

// A started terminal over chosen settings, mailing through a loopback server.
struct Rig
{
    // folder is declared after server yet used in server's initialiser; tests pass because
    // folder.path() is what is read.
    explicit Rig(const QByteArray &settings, const SmtpServer::Options &options = {})
        : server(folder.path(), options)
    {
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(installDeliveredFiles(folder));
        QByteArray text = settings;
        // Settings may contain %SERVER%, which is replaced with the loopback server's address
        // before the file is written.
        text.replace("%SERVER%", server.address().toUtf8());
        QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), text));
        test = std::make_unique<TestPlatform>(folder);
        CurlMailerSettings mail;
        mail.connectTimeoutMsecs = 5000;
        mail.responseTimeoutMsecs = 15000;
        // Replaces the platform's mailer with a real curl mailer, with no relay set, so mail goes
        // to the server named in the settings.
        test->platform->mailer = std::make_unique<CurlMailer>(mail);
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        QCOMPARE(terminal->start(), Terminal::StartOutcome::Running);
        balloons.texts.clear(); // the coin acceptor of these tests has no device
    }

    TfrmConfiguracio &console() { return *terminal->configuracio(); }
    CountersPage &page() { return console().countersPage(); }
    QString stored(const QString &section, const QString &key) const
    {
        return terminal->settings().readString(section, key, QStringLiteral("(absent)"));
    }

    // Clicks "Borrar" beside the total takings and answers the access-code dialog.
    void resetTotal(const QString &code, const QString &button)
    {
        // Registered before the click because the click opens a modal dialog that blocks until it
        // is answered.
        whenModal([code, button](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(code);
            dialog->findChild<QAbstractButton *>(button)->click();
        });
        page().btnBorraImpTotal->click();
    }

    // Declared first so it is built before the terminal starts and outlives it, and any balloon
    // shown during start or teardown is answered.
    Balloons balloons;
    TestFolder folder;
    SmtpServer server;
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;
};

// The total uses the mixed-case key impTotal, as found in existing files.
const QByteArray Counters = "[settings]\r\ncontaconexions=12\r\ncontasesionsobertes=3\r\n"
                            "impparcial=7,5\r\nimpTotal=150,25\r\n";

// A report due today, to the loopback server, daily.
const QByteArray DueReport = "[settings]\r\ntxtMailServerAddr=%SERVER%\r\ntxtMailRemitente=kiosk@tavolin.test\r\n"
                             "contaconexions=4\r\n"
                             "[correu]\r\nDIRECCIONDESTINATARIO=boss@example.com\r\nSEGUENT=12/12/2026\r\n"
                             "ULTIM=11/12/2026\r\nINDEXPERIODE=0\r\n";

} // namespace

class CountersPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countersAreReadWhenThePageIsSelected()
    {
        Rig rig(Counters);
        // Page 7 is the counters page; selecting it is what reads the counters into the fields.
        rig.console().ArbreMenuChanging(7);
        QCOMPARE(rig.page().txtConexionsTotals->text(), QStringLiteral("12"));
        QCOMPARE(rig.page().txtSesionsObertes->text(), QStringLiteral("3"));
        QCOMPARE(rig.page().txtImpParcial->text(), QStringLiteral("7,5"));
        QCOMPARE(rig.page().txtImpTotal->text(), QStringLiteral("150,25"));
        QVERIFY(rig.page().txtImpTotal->isReadOnly());
        // Coins arrive while the console is away from the page.
        rig.console().ArbreMenuChanging(0);
        // The file changes while another page is shown; coming back must read it again rather than
        // keep the old fields.
        QVERIFY(rig.terminal->settings().writeString(keys::settings, keys::contaconexions, QStringLiteral("13")));
        rig.console().ArbreMenuChanging(7);
        QCOMPARE(rig.page().txtConexionsTotals->text(), QStringLiteral("13"));
    }

    void resetButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::newRow("sessions") << QStringLiteral("btnEsborrarTotal") << keys::contaconexions;
        QTest::newRow("saved sessions") << QStringLiteral("btnEsborraGuardades") << keys::contasesionsobertes;
        QTest::newRow("partial takings") << QStringLiteral("btnBorraImpParcial") << keys::impparcial;
    }

    void resetButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        Rig rig(Counters);
        rig.console().ArbreMenuChanging(7);
        rig.page().findChild<QPushButton *>(button)->click();
        // Each button zeroes only its own key; the total is left alone and only one field shows
        // "0".
        QCOMPARE(rig.stored(keys::settings, key), QStringLiteral("0"));
        const counters::Counters after = counters::read(rig.terminal->settings());
        QCOMPARE(after.totalTakings, QStringLiteral("150,25"));
        const QStringList shown{rig.page().txtConexionsTotals->text(), rig.page().txtSesionsObertes->text(),
            rig.page().txtImpParcial->text(), rig.page().txtImpTotal->text()};
        QCOMPARE(shown.count(QStringLiteral("0")), 1);
        // These three resets ask for no code and show no balloon.
        QVERIFY(rig.balloons.texts.isEmpty());
    }

    void totalTakingsNeedTheAccessCode_data()
    {
        QTest::addColumn<QByteArray>("storedCode"); // the settings line, empty for none
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reset");
        // Rows with an empty storedCode have no codiImpTotal line, so the built-in code applies.
        QTest::newRow("default code") << QByteArray() << QStringLiteral("3905270") << QStringLiteral("OKBtn") << true;
        // Cancel still resets with the right code, so the typed code is checked whichever button
        // closes the dialog.
        QTest::newRow("right code, closed with Cancel")
            << QByteArray() << QStringLiteral("3905270") << QStringLiteral("CancelBtn") << true;
        QTest::newRow("wrong code") << QByteArray() << QStringLiteral("1234") << QStringLiteral("OKBtn") << false;
        QTest::newRow("empty code") << QByteArray() << QString() << QStringLiteral("OKBtn") << false;
        // A blank setting keeps the built-in code, so an empty typed code is still refused.
        QTest::newRow("blank setting keeps the default")
            << QByteArray("codiImpTotal=\r\n") << QString() << QStringLiteral("OKBtn") << false;
        QTest::newRow("operator's own code in the file")
            << QByteArray("codiImpTotal=4711\r\n") << QStringLiteral("4711") << QStringLiteral("OKBtn") << true;
        // Once the file holds its own code, the built-in code no longer opens.
        QTest::newRow("default no longer works")
            << QByteArray("codiImpTotal=4711\r\n") << QStringLiteral("3905270") << QStringLiteral("OKBtn") << false;
    }

    void totalTakingsNeedTheAccessCode()
    {
        QFETCH(QByteArray, storedCode);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, reset);
        Rig rig(Counters + storedCode);
        rig.console().ArbreMenuChanging(7);
        rig.resetTotal(typed, button);
        QCOMPARE(rig.stored(keys::settings, keys::imptotal), reset ? QStringLiteral("0") : QStringLiteral("150,25"));
        QCOMPARE(rig.page().txtImpTotal->text(), reset ? QStringLiteral("0") : QStringLiteral("150,25"));
        // A refused code shows exactly one balloon, with the c_19 message.
        QCOMPARE(rig.balloons.texts, reset ? QStringList() : QStringList{consoleMessage(QStringLiteral("c_19"))});
        // Guards against a missing c_19 text, since an empty expected message would make the
        // comparison above meaningless.
        QVERIFY(!consoleMessage(QStringLiteral("c_19")).isEmpty());
        QCOMPARE(rig.stored(keys::settings, keys::impparcial), QStringLiteral("7,5"));
        if (reset) {
            // The code is kept as a hash from then on, and still opens.
            const QString code = rig.stored(keys::settings, keys::codiImpTotal);
            QVERIFY2(crypto::isPasswordHash(code), qPrintable(code));
            QVERIFY(!code.contains(typed));
            // The total is set to 9 and reset again, so the hashed code is shown to still open.
            QVERIFY(rig.terminal->settings().writeString(keys::settings, keys::imptotal, QStringLiteral("9")));
            rig.resetTotal(typed, QStringLiteral("OKBtn"));
            QCOMPARE(rig.stored(keys::settings, keys::imptotal), QStringLiteral("0"));
        }
    }

    void choosingAPeriodMovesTheDates()
    {
        Rig rig(DueReport);
        ReportPage &report = rig.console().report();
        QCOMPARE(report.cbEnviament->count(), 4);
        // Setting the index alone is not relied on: the change handler is called directly.
        report.cbEnviament->setCurrentIndex(1);
        report.cbEnviamentChange(1);
        // Choosing weekly sets last to today and next to a week after it.
        QCOMPARE(report.txtDataUltimEnviament->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(report.txtDataSeguentEnviament->text(), QStringLiteral("19/12/2026"));
        // Nothing reaches the file before the next save.
        QCOMPARE(rig.stored(keys::correu, keys::SEGUENT), QStringLiteral("12/12/2026"));
        // Saving writes the dates and the period index shown on the page.
        QVERIFY(rig.console().GuardaConfiguracio());
        QCOMPARE(rig.stored(keys::correu, keys::ULTIM), QStringLiteral("12/12/2026"));
        QCOMPARE(rig.stored(keys::correu, keys::SEGUENT), QStringLiteral("19/12/2026"));
        QCOMPARE(rig.stored(keys::correu, keys::INDEXPERIODE), QStringLiteral("1"));
        QCOMPARE(rig.server.count(), 0);
    }

    void presentationTickSendsADueReport()
    {
        Rig rig(DueReport);
        TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
        // An idle terminal would show the presentation first; with credit the tick only tests the date.
        bar->setRemainingTime(3600 * 1000);
        QSignalSpy finished(rig.terminal->countersReport(), &CountersReport::finished);
        bar->TmMostraPresentacio_Timer();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().first().toBool(), true);
        const auto received = rig.server.messages();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().to, QStringList{QStringLiteral("boss@example.com")});
        // The body carries contaconexions=4 from the settings file, ending in CR LF.
        QVERIFY(received.first().raw.contains("CONEXIONES TOTALES: 4\r\n"));
        // The schedule moved and every setting was saved.
        QCOMPARE(rig.stored(keys::correu, keys::ULTIM), QStringLiteral("12/12/2026"));
        QCOMPARE(rig.stored(keys::correu, keys::SEGUENT), QStringLiteral("13/12/2026"));
        // The report page on the console shows the moved next date too, not only the file.
        QCOMPARE(rig.console().report().txtDataSeguentEnviament->text(), QStringLiteral("13/12/2026"));
        // The counters page shows what was reported.
        QCOMPARE(rig.page().txtConexionsTotals->text(), QStringLiteral("4"));
        // Next is now tomorrow, so this tick sends nothing; the 200 ms wait lets any wrongly
        // started send reach the server.
        bar->TmMostraPresentacio_Timer();
        QTest::qWait(200);
        QCOMPARE(rig.server.count(), 1);
    }

    void kioskKeepsTickingWhileTheServerHoldsTheReport()
    {
        // The server holds the main recipient's message for 4.0 before answering, per its delay
        // option.
        Rig rig(DueReport, {.delay = {{QStringLiteral("boss@example.com"), 4.0}}});
        TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
        QVERIFY(bar->TmHora->isActive());
        QSignalSpy ticks(bar->TmHora, &QTimer::timeout);
        bar->setRemainingTime(3600 * 1000);
        QSignalSpy finished(rig.terminal->countersReport(), &CountersReport::finished);
        bar->TmMostraPresentacio_Timer();
        // The tick returns while the message is still being sent, so the send runs without
        // blocking the event loop.
        QVERIFY(rig.terminal->countersReport()->isSending());
        QVERIFY(finished.wait(30000));
        // The clock ticked on while the message waited at the server.
        QVERIFY2(ticks.count() >= 3, qPrintable(QString::number(ticks.count())));
        QCOMPARE(finished.first().first().toBool(), true);
    }
};

QTEST_MAIN(CountersPageTest)
#include "tst_counterspage.moc"
