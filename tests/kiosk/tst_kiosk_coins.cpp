// The kiosk bar's coin poll end to end: acceptor messages on a real serial line (a
// pseudo-terminal), credit on the bar, takings and sessions counted in the settings file.

#include "admin/Configuracio.h"
#include "admin/console/GeneralPage.h"
#include "admin/console/OptionsPage.h"
#include "kiosk/Asistent.h"
#include "kiosk/AvisMode.h"
#include "kiosk/CoinAcceptor.h"
#include "kiosk/Menu.h"
#include "kiosk/Password.h"
#include "support/ModalHelper.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

class KioskCoinsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payments_data();
    void payments();
    void noCreditWhileTheNoticeShows();
    void serviceCodeWithoutPasswordOpensTheConsole();
    void clockAndCoinsRunOnWhileTheConsoleShows();
    void serviceCodeAsksForThePassword_data();
    void serviceCodeAsksForThePassword();
    void coinLeavesTheEndSessionQuestionUnanswered();
    void thousandCoinsAddUpExactly();
    void pulledOutAcceptorIsReopenedWithoutLosingCoins();
};

void KioskCoinsTest::payments_data()
{
    // Each chunk is written to the line (in pieces where it holds a '|', each read by the kiosk
    // before the next is written), then the clock moves a second and the bar polls once;
    // `labels` is the remaining time after each poll.
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("takings");
    QTest::addColumn<int>("sessions");
    QTest::addColumn<int>("sounds");

    QTest::newRow("0101, factor 1: three minutes")
        << QList<QByteArray>{"A0101B"} << "1" << QStringList{"00:03:00"} << "0,1" << 1 << 1;
    QTest::newRow("0120, factor 0,5: one unit")
        << QList<QByteArray>{"A0120B"} << "0,5" << QStringList{"00:30:00"} << "1" << 1 << 1;
    QTest::newRow("unparsable factor counts as 1")
        << QList<QByteArray>{"A0101B"} << "abc" << QStringList{"00:03:00"} << "0,1" << 1 << 1;
    QTest::newRow("0100 pays nothing but begins a session")
        << QList<QByteArray>{"A0100B"} << "1" << QStringList{"00:00:00"} << "0" << 1 << 1;
    QTest::newRow("0050 pays nothing but begins a session")
        << QList<QByteArray>{"A0050B"} << "1" << QStringList{"00:00:00"} << "0" << 1 << 1;
    QTest::newRow("noise before a message")
        << QList<QByteArray>{"xyz!!", "A0101B"} << "1" << QStringList{"00:00:00", "00:03:00"} << "0,1" << 1 << 1;
    QTest::newRow("non-numeric message, then a good one")
        << QList<QByteArray>{"A01x1B", "A0101B"} << "1" << QStringList{"00:00:00", "00:03:00"} << "0,1" << 1 << 1;
    // A truncated message must not swallow the first byte of the next one.
    QTest::newRow("truncated message, quiet second, good message")
        << QList<QByteArray>{"A0101", {}, "A0120B"} << "1" << QStringList{"00:00:00", "00:00:00", "01:00:00"} << "2"
        << 1 << 1;
    // Both halves are read as they arrive, a few milliseconds apart on a real line.
    QTest::newRow("message split over two reads is credited once")
        << QList<QByteArray>{"A01|01B", {}} << "1" << QStringList{"00:03:00", "00:03:00"} << "0,1" << 1 << 1;
    QTest::newRow("two queued messages: one per poll")
        << QList<QByteArray>{"A0101BA0102B", {}, {}} << "1" << QStringList{"00:03:00", "00:09:00", "00:09:00"} << "0,3"
        << 1 << 2;
}

void KioskCoinsTest::payments()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, factor);
    QFETCH(QStringList, labels);
    QFETCH(QString, takings);
    QFETCH(int, sessions);
    QFETCH(int, sounds);

    StartedTerminal rig;
    QVERIFY(rig.ready);
    rig.terminal->configuracio()->options().txtConverion->setText(factor);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        for (const QByteArray &piece : chunks.at(i).split('|')) {
            if (!piece.isEmpty()) {
                QVERIFY(rig.send(piece));
                rig.bar->acceptor().poll();
            }
        }
        rig.test->clock->advance(1000);
        rig.bar->LlegeixMoneder();
        QCOMPARE(rig.label(), labels.at(i));
    }
    QCOMPARE(rig.setting(keys::imptotal), takings);
    QCOMPARE(rig.setting(keys::impparcial), takings);
    QCOMPARE(rig.setting(keys::contaconexions), QString::number(sessions));
    QCOMPARE(rig.setting(keys::tempsRestant), labels.constLast());
    QCOMPARE(rig.played(), QStringList(sounds, rig.terminal->path(QStringLiteral("SO/s7.wav"))));
    QCOMPARE(rig.bar->SesioOberta, -1);
}

void KioskCoinsTest::noCreditWhileTheNoticeShows()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    const QByteArray before = rig.folder.read(QStringLiteral("controller/infoTavolin.ini"));
    rig.terminal->avisMode()->show();
    QVERIFY(rig.send("A0101B"));
    rig.bar->LlegeixMoneder();
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    QVERIFY(rig.played().isEmpty());
    QCOMPARE(rig.folder.read(QStringLiteral("controller/infoTavolin.ini")), before);

    // Once the notice is gone the next coin pays.
    rig.terminal->avisMode()->hide();
    QVERIFY(rig.send("A0101B"));
    rig.bar->LlegeixMoneder();
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));
    QCOMPARE(rig.setting(keys::contaconexions), QStringLiteral("1"));
}

void KioskCoinsTest::serviceCodeWithoutPasswordOpensTheConsole()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.send("A0101B"));
    rig.bar->LlegeixMoneder();
    QCOMPARE(rig.bar->SesioOberta, -1);

    bool console = false;
    whenModal([&console](QWidget *modal) {
        console = qobject_cast<TfrmConfiguracio *>(modal) != nullptr;
        modal->close();
    });
    QVERIFY(rig.send("A0099B"));
    rig.bar->LlegeixMoneder();
    QVERIFY(console);
    QCOMPARE(rig.bar->SesioOberta, 0);
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));
    QCOMPARE(rig.setting(keys::contaconexions), QStringLiteral("1"));
    QCOMPARE(rig.setting(keys::imptotal), QStringLiteral("0,1"));
    QCOMPARE(rig.played().size(), 1);
    // The timers the console stops while it shows run again.
    QVERIFY(rig.bar->TmMostraFormularis->isActive());
    QVERIFY(rig.bar->TmMostraPresentacio_->isActive());
}

void KioskCoinsTest::clockAndCoinsRunOnWhileTheConsoleShows()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.send("A0120B"));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("01:00:00"));
    rig.bar->TmHora->setInterval(20);
    rig.bar->startClock();

    // The service code arrives through the running clock; while the operator works in the
    // console a minute passes and a coin comes in. (The clock reads the line at once, so the
    // messages are written without waiting for them to queue.)
    auto write = [&rig](const char *message) {
        return rig.acceptor.write(message);
    };
    bool shown = false;
    bool counted = false;
    bool credited = false;
    whenModal([&](QWidget *modal) {
        if (!qobject_cast<TfrmConfiguracio *>(modal)) {
            modal->close();
            return;
        }
        rig.test->clock->advance(60'000);
        counted = waitUntil(
            [&]() {
                return rig.label() == QStringLiteral("00:59:00");
            },
            ProcessWaitMsecs)
                      .done;
        credited = write("A0101B") &&
            waitUntil(
                [&]() {
                    return rig.label() == QStringLiteral("01:02:00");
                },
                ProcessWaitMsecs)
                .done;
        modal->close();
        shown = true;
    });
    QVERIFY(write("A0099B"));
    WAIT_VERIFY(shown);
    rig.bar->stopClock();
    QVERIFY(counted);
    QVERIFY(credited);
    QCOMPARE(rig.bar->SesioOberta, -1); // the coin after the service code
    QCOMPARE(rig.setting(keys::imptotal), QStringLiteral("2,1"));
}

void KioskCoinsTest::serviceCodeAsksForThePassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opens");

    QTest::newRow("right password, OK") << "Clau 7"
                                        << "OKBtn" << true;
    QTest::newRow("right password, Cancel") << "Clau 7"
                                            << "CancelBtn" << true;
    QTest::newRow("other letter case") << "clau 7"
                                       << "OKBtn" << false;
    QTest::newRow("surrounding blanks") << " Clau 7 "
                                        << "OKBtn" << false;
    QTest::newRow("nothing typed") << ""
                                   << "CancelBtn" << false;
}

void KioskCoinsTest::serviceCodeAsksForThePassword()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(bool, opens);

    StartedTerminal rig;
    QVERIFY(rig.ready);
    TfrmConfiguracio *console = rig.terminal->configuracio();
    console->general().ePassword->setText(QStringLiteral("Clau 7"));
    console->general().mskConfirmaPSW->setText(QStringLiteral("Clau 7"));
    const Status saved = console->GuardaConfiguracio();
    QVERIFY2(saved, qPrintable(saved.error()));
    console->CarregaConfiguracio();
    QVERIFY(console->passwordIsSet());

    // A row's helpers must not act on the next row's dialogs.
    auto live = std::make_shared<bool>(true);
    bool asked = false;
    bool consoleShown = false;
    whenModal([&, live](QWidget *modal) {
        auto *dialog = qobject_cast<TPasswordDlg *>(modal);
        asked = dialog != nullptr;
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->txtPassword->setText(typed);
        whenModal([&consoleShown, live](QWidget *next) {
            if (*live) {
                consoleShown = qobject_cast<TfrmConfiguracio *>(next) != nullptr;
                next->close();
            }
        });
        dialog->findChild<QPushButton *>(button)->click();
    });
    QVERIFY(rig.send("A0099B"));
    rig.bar->LlegeixMoneder();
    *live = false;
    QVERIFY(asked);
    QCOMPARE(consoleShown, opens);
    QCOMPARE(rig.bar->SesioOberta, 0);
    QVERIFY(rig.played().isEmpty());
    QCOMPARE(rig.setting(keys::contaconexions), QString());
}

void KioskCoinsTest::coinLeavesTheEndSessionQuestionUnanswered()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.send("A0101B"));
    rig.tick();
    QVERIFY(rig.folder.write(QStringLiteral("home/documents/letter.txt"), "draft"));

    // The customer asks to end the session; before they answer, a coin tops the time up. The
    // kiosk takes the question away, and that is no "No".
    bool asked = false;
    whenModal([&](QWidget *modal) {
        asked = modal->findChild<QPushButton *>(QStringLiteral("btnNo")) != nullptr;
        if (rig.send("A0120B")) {
            rig.tick();
        }
    });
    rig.terminal->menu()->btnTancaSesioClick();
    QVERIFY(asked);
    QVERIFY(!rig.terminal->asistent().isShowing());
    QCOMPARE(rig.label(), QStringLiteral("01:02:59"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    QVERIFY(QFile::exists(rig.folder.filePath(QStringLiteral("home/documents/letter.txt"))));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("01:02:58"));
}

void KioskCoinsTest::thousandCoinsAddUpExactly()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    const QByteArray tenCoins = QByteArray("A0101B").repeated(10);
    for (int batch = 0; batch < 100; ++batch) {
        QVERIFY(rig.send(tenCoins));
        for (int i = 0; i < 10; ++i) {
            rig.bar->LlegeixMoneder();
        }
    }
    rig.bar->LlegeixMoneder(); // nothing left
    QCOMPARE(rig.setting(keys::imptotal), QStringLiteral("100"));
    QCOMPARE(rig.setting(keys::impparcial), QStringLiteral("100"));
    QCOMPARE(rig.label(), QStringLiteral("50:00:00"));
    QCOMPARE(rig.setting(keys::contaconexions), QStringLiteral("1"));
    QCOMPARE(rig.played().size(), 1000);
}

void KioskCoinsTest::pulledOutAcceptorIsReopenedWithoutLosingCoins()
{
    StartedTerminal rig;
    QVERIFY(rig.ready);
    const SerialPort &port = *rig.test->platform->serial;
    auto poll = [&rig]() {
        rig.test->clock->advance(1000);
        rig.bar->LlegeixMoneder();
    };
    // Two coins arrive together; the first poll credits one and keeps the other.
    QVERIFY(rig.send("A0101BA0102B"));
    poll();
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));

    QStringList balloons;
    auto live = std::make_shared<bool>(true);
    whenModal([&balloons, live](QWidget *modal) {
        if (*live) {
            if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                balloons.append(text->text());
            }
            modal->close();
        }
    });
    auto stopWatching = qScopeGuard([live]() {
        *live = false;
    });

    // The adapter is pulled out: the line fails, and the coin already read is still paid.
    rig.acceptor.unplug();
    poll();
    QVERIFY(!port.isOpen());
    QCOMPARE(rig.label(), QStringLiteral("00:09:00"));
    const QString mp11 = rig.terminal->languageText(QStringLiteral("MsgBox_MenuPrincipal"), QStringLiteral("mp_11"));
    QVERIFY(!mp11.isEmpty());
    WAIT_COMPARE(balloons, QStringList{mp11});

    // While it is away the polls try the device again, quietly.
    for (int i = 0; i < 5; ++i) {
        poll();
    }
    QVERIFY(!port.isOpen());

    // Plugged back in: the same terminal opens it again and takes the next coin.
    QVERIFY(rig.acceptor.plugIn());
    WAIT_VERIFY((poll(), port.isOpen()));
    QVERIFY(rig.send("A0120B"));
    poll();
    QCOMPARE(rig.label(), QStringLiteral("01:09:00"));
    QCOMPARE(rig.setting(keys::imptotal), QStringLiteral("2,3"));
    QCOMPARE(rig.setting(keys::contaconexions), QStringLiteral("1"));
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("01:09:00"));
    QCOMPARE(balloons.size(), 1);
}

QTEST_MAIN(KioskCoinsTest)
#include "tst_kiosk_coins.moc"
