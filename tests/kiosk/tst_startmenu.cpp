/*
 * Drives the start menu of a started terminal through its bar, and checks the pure start-menu
 * rules directly. Each GUI test builds a StartedMenu and calls start() before it touches the menu.
 * Modal answers are queued with whenModal before the click that opens the balloon, because the
 * click blocks in the balloon until it is answered. Timer state on the bar (TmMostraFormularis,
 * TmMostraPresentacio_) is read to see what the menu actions pause and resume. The pure functions
 * in startmenu (save minimum, popup tops) are checked with worked numbers, with no terminal.
 */
#include "admin/Configuracio.h"
#include "admin/console/GeneralPage.h"
#include "app/Terminal.h"
#include "common/Regional.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "kiosk/Password.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"
#include "support/TestFolder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The shared rig, its clock running, with the bar showing as the program shows it.
struct StartedMenu : StartedTerminal
{
    // testRunsTheClock is off, so the bar's timers run as in the program, and tests can read
    // whether they are active.
    StartedMenu()
        : StartedTerminal(Options{.testRunsTheClock = false})
    { }

    // Returns false if the rig failed to start or the terminal has no menu. On success, menu is
    // non-null and the bar is visible.
    bool start()
    {
        if (!ready) {
            return false;
        }
        bar->show();
        menu = terminal->menu();
        return menu != nullptr;
    }

    // Null until start() succeeds.
    TfrmMenu *menu = nullptr;
};

// Answers the next balloon with `button`, keeping its text.
void answerBalloon(const QString &button, QString *text)
{
    // The handler copies the text only if a label named balloonText exists, and clicks the button
    // only if it finds one with that object name. `text` must outlive the balloon.
    whenModal([button, text](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            *text = label->text();
        }
        if (auto *b = modal->findChild<QAbstractButton *>(button)) {
            b->click();
        }
    });
}

} // namespace

class StartMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startButtonOpensThenCloses();
    void endSessionAnsweredNo();
    void endSessionAnsweredYesChecksTheMinimum_data();
    void endSessionAnsweredYesChecksTheMinimum();
    void minimumTimeRule_data();
    void minimumTimeRule();
    void popupPlacement();
    void menuStates_data();
    void menuStates();
    void helpByLanguage_data();
    void helpByLanguage();
    void passwordDialog();
};

void StartMenuTest::startButtonOpensThenCloses()
{
    StartedMenu t;
    QVERIFY(t.start());
    int popupsClosed = 0;
    // Counts the calls, so the test can see that each opening, closing and bar click closes the
    // pop-ups once.
    t.menu->hooks.closePopups = [&popupsClosed]() {
        ++popupsClosed;
    };
    // Started here so the test can see the first click stop it.
    t.bar->TmMostraFormularis->start();

    t.bar->btnIniciClick();
    QVERIFY(t.menu->isVisible());
    QVERIFY(!t.bar->TmMostraFormularis->isActive());
    // The menu opens at x 1, with its top 160 pixels above the bar's top, the same offset menuTop
    // returns.
    QCOMPARE(t.menu->pos(), QPoint(1, t.bar->y() - 160));
    QCOMPARE(popupsClosed, 1);
    // Localised on showing from the current language file.
    const QString caption = t.terminal->languageText(QStringLiteral("menu"), QStringLiteral("btnTancaSesio"));
    QVERIFY(!caption.isEmpty());
    QCOMPARE(t.menu->btnTancaSesio->text(), caption);
    QVERIFY(!t.menu->message(QStringLiteral("me_2")).isEmpty());

    t.bar->btnIniciClick();
    QVERIFY(!t.menu->isVisible());
    QVERIFY(t.bar->TmMostraFormularis->isActive());
    QCOMPARE(popupsClosed, 2);

    // A click on the bar closes the menu and the pop-ups too.
    t.bar->btnIniciClick();
    t.bar->FormClick();
    QVERIFY(!t.menu->isVisible());
    // The third click opens the menu and FormClick closes it. Each call fires the hook once,
    // taking the count from 2 to 4.
    QCOMPARE(popupsClosed, 4);
}

// Answering No to the end-session question still ends the session. Credit drops to zero, the label
// reads 00:00:00, and files in the documents folder are deleted. The menu hides and its
// end-session button is disabled.
void StartMenuTest::endSessionAnsweredNo()
{
    StartedMenu t;
    QVERIFY(t.start());
    t.bar->setRemainingTime(5 * 60 * 1000);
    t.bar->SesioOberta = -1;
    const QString documents = t.terminal->configuracio()->documentsFolder();
    QVERIFY(QDir().mkpath(documents));
    // An empty file left in the documents folder, so the test can see that ending the session
    // deletes it.
    QFile left(documents + QStringLiteral("/letter.txt"));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    t.bar->btnIniciClick();

    QString question;
    answerBalloon(QStringLiteral("btnNo"), &question);
    t.menu->btnTancaSesioClick();

    QCOMPARE(question, t.menu->message(QStringLiteral("me_2")));
    QCOMPARE(t.bar->lblTempsRestant->text(), QStringLiteral("00:00:00"));
    QCOMPARE(t.bar->remainingTime(), 0);
    QVERIFY(!t.menu->isVisible());
    QVERIFY(!QFile::exists(left.fileName()));
    // Left set, so that the next tick ends the session once more.
    QCOMPARE(t.bar->SesioOberta, -1);
    QVERIFY(!t.menu->btnTancaSesio->isEnabled());
}

// The minimum is set to 10 minutes below. 10:59 left is one second short of the 11 whole minutes
// needed.
void StartMenuTest::endSessionAnsweredYesChecksTheMinimum_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<bool>("saveDialog");

    QTest::newRow("too little time") << qint64(10 * 60 + 59) * 1000 << false;
    QTest::newRow("enough time") << qint64(11 * 60) * 1000 << true;
}

// Answering Yes goes through the minimum rule. If the credit is too short, an information balloon
// of me_1_1, the minimum and me_1_2 is answered OK and the save dialog never opens. If it is
// enough, the save hook runs while both bar timers are stopped. In both cases the credit is
// unchanged afterwards and the timers run again.
void StartMenuTest::endSessionAnsweredYesChecksTheMinimum()
{
    QFETCH(qint64, remaining);
    QFETCH(bool, saveDialog);

    StartedMenu t;
    QVERIFY(t.start());
    // The minimum is set through the general settings page's text field, as an operator would set
    // it.
    t.terminal->configuracio()->general().txtMinimGuardar->setText(QStringLiteral("10"));
    t.bar->setRemainingTime(remaining);
    t.bar->btnIniciClick();
    bool saveOpened = false;
    bool timersStoppedMeanwhile = false;
    t.menu->hooks.openSaveDialog = [&]() {
        saveOpened = true;
        timersStoppedMeanwhile = !t.bar->TmMostraFormularis->isActive() && !t.bar->TmMostraPresentacio_->isActive();
    };

    QString question;
    QString information;
    // The information balloon opens from inside the Yes click, so its answer is queued before Yes
    // is clicked.
    whenModal([&](QWidget *modal) {
        question = modal->findChild<QLabel *>(QStringLiteral("balloonText"))->text();
        if (!saveDialog) {
            answerBalloon(QStringLiteral("btnOk"), &information);
        }
        modal->findChild<QAbstractButton *>(QStringLiteral("btnYes"))->click();
    });
    t.menu->btnTancaSesioClick();

    QCOMPARE(question, t.menu->message(QStringLiteral("me_2")));
    QCOMPARE(saveOpened, saveDialog);
    QCOMPARE(timersStoppedMeanwhile, saveDialog);
    if (!saveDialog) {
        QCOMPARE(information,
            t.menu->message(QStringLiteral("me_1_1")) + QStringLiteral(" 10 ") +
                t.menu->message(QStringLiteral("me_1_2")));
    }
    // The session goes on and the timers run again.
    QCOMPARE(t.bar->remainingTime(), remaining);
    QVERIFY(t.bar->TmMostraFormularis->isActive());
    QVERIFY(t.bar->TmMostraPresentacio_->isActive());
}

// Rows show the rule: the whole minutes left must be strictly greater than the minimum, so 3 > 2,5
// is allowed and 2 is not. Only the exact text "0" allows an empty credit; "0,0" with 30 s left
// fails. Hours past 99 and past 24 are read as well: 25:10:00 is 1510 minutes, not more than 1510.
void StartMenuTest::minimumTimeRule_data()
{
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("one second short") << "00:10:59"
                                      << "10" << false;
    QTest::newRow("just enough") << "00:11:00"
                                 << "10" << true;
    QTest::newRow("hours count") << "01:00:00"
                                 << "59" << true;
    QTest::newRow("minimum 0 with nothing left") << "00:00:00"
                                                 << "0" << true;
    QTest::newRow("decimal minimum") << "00:02:59"
                                     << "2,5" << false;
    QTest::newRow("decimal minimum, enough") << "00:03:00"
                                             << "2,5" << true;
    QTest::newRow("0,0 is not the text 0") << "00:00:30"
                                           << "0,0" << false;
    QTest::newRow("credit of more than 99 hours") << "100:00:00"
                                                  << "5999" << true;
    QTest::newRow("credit of more than a day, short") << "25:10:00"
                                                      << "1510" << false;
}

void StartMenuTest::minimumTimeRule()
{
    QFETCH(QString, remaining);
    QFETCH(QString, minimum);
    QFETCH(bool, allowed);
    // Rows use the comma as decimal mark, and "2,5" behaves as two and a half with the default
    // Regional.
    QCOMPARE(startmenu::mayOpenSaveDialog(remaining, minimum, Regional()), allowed);
}

// With the bar at 742, 16 items put the applications list at 742 − 96 − 512 = 134, which is 32
// pixels per item. At 17 items it would go above 66 and opens at 66 instead. The favourites list
// still stacks: 742 − 64 − 544 = 134 for 17 items, and 646 for one.
void StartMenuTest::popupPlacement()
{
    const int barTop = 742;
    // 13 entries and 3 fixed components: still above the bar.
    QCOMPARE(startmenu::applicationsTop(barTop, 16), barTop - 96 - 512);
    // One more and the list opens at the top of the screen.
    QCOMPARE(startmenu::applicationsTop(barTop, 17), 66);
    QCOMPARE(startmenu::favouritesTop(barTop, 17), barTop - 64 - 544);
    QCOMPARE(startmenu::favouritesTop(barTop, 1), barTop - 96);
    QCOMPARE(startmenu::menuTop(barTop), barTop - 160);
}

// Rows show the rule. Save is enabled only with credit and the option on. Recover is enabled only
// with no credit and the option on. End session, applications and favourites follow the credit
// alone.
void StartMenuTest::menuStates_data()
{
    QTest::addColumn<bool>("credit");
    QTest::addColumn<bool>("saveOption");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("recover");
    QTest::addColumn<bool>("others");

    QTest::newRow("credit, option on") << true << true << true << false << true;
    QTest::newRow("credit, option off") << true << false << false << false << true;
    QTest::newRow("no credit, option on") << false << true << false << true << false;
    QTest::newRow("no credit, option off") << false << false << false << false << false;
}

void StartMenuTest::menuStates()
{
    QFETCH(bool, credit);
    QFETCH(bool, saveOption);
    QFETCH(bool, save);
    QFETCH(bool, recover);
    QFETCH(bool, others);

    StartedMenu t;
    QVERIFY(t.start());
    t.terminal->configuracio()->general().CkMostrarGuardarSesion->setChecked(saveOption);
    // One minute stands for having credit, zero for none. ControlaMenus then applies the enabled
    // states checked below.
    t.bar->setRemainingTime(credit ? 60 * 1000 : 0);
    t.bar->ControlaMenus();

    QCOMPARE(t.menu->btnGuardaSesio->isEnabled(), save);
    QCOMPARE(t.menu->btnRecuperaSesio->isEnabled(), recover);
    QCOMPARE(t.menu->btnTancaSesio->isEnabled(), others);
    QCOMPARE(t.menu->BtnAplicacions->isEnabled(), others);
    QCOMPARE(t.menu->btnFavoritos->isEnabled(), others);
}

// Each known code maps to its own help folder under ajuda. Any other code opens nothing.
void StartMenuTest::helpByLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("page"); // empty: nothing opens

    QTest::newRow("fra") << "fra"
                         << "ajuda/ajuda_fr/index.htm";
    QTest::newRow("ang") << "ang"
                         << "ajuda/ajuda_ing/index.htm";
    QTest::newRow("esp") << "esp"
                         << "ajuda/ajuda_esp/index.htm";
    QTest::newRow("unknown code") << "xyz" << QString();
}

void StartMenuTest::helpByLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, page);

    StartedMenu t;
    QVERIFY(t.start());
    t.bar->btnIniciClick();
    // Set after the menu was shown, so only the help click and the next showing read this
    // language.
    t.bar->idiomaActual = code;
    const qsizetype before = t.test->shell->commands.size();
    t.bar->imgAyudaClick();

    // The help click hides the menu whether or not a page opens.
    QVERIFY(!t.menu->isVisible());
    if (page.isEmpty()) {
        QCOMPARE(t.test->shell->commands.size(), before);
        // No language file is read: the menu's captions and messages stay empty.
        t.bar->btnIniciClick();
        QVERIFY(t.menu->isVisible());
        QCOMPARE(t.menu->btnTancaSesio->text(), QString());
        QCOMPARE(t.menu->message(QStringLiteral("me_2")), QString());
        return;
    }
    QCOMPARE(t.test->shell->commands.size(), before + 1);
    const QStringList command = t.test->shell->commands.last();
    // The page is opened through the shell: the last argument is the page's path under the
    // terminal, the first the browser program with no arguments expanded.
    QCOMPARE(command.last(), t.terminal->path(page));
    QCOMPARE(command.first(), expandCommandLine(t.test->platform->config.browserCommand(), {}).value(0));
}

// The dialog has a fixed size of 233 × 93, has no frame and makes OK the default button. The
// password field is masked with '*'. Each showing clears the field and centres the dialog on its
// screen. Cancel ends it Rejected and OK ends it Accepted.
void StartMenuTest::passwordDialog()
{
    TPasswordDlg dialog;
    QCOMPARE(dialog.size(), QSize(233, 93));
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.OKBtn->isDefault());
    // Polished first, so the style asked for the password character is the one the field uses.
    dialog.txtPassword->ensurePolished();
    QCOMPARE(dialog.txtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.txtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, dialog.txtPassword),
        int('*'));

    // Every showing starts empty, centred on the screen.
    dialog.txtPassword->setText(QStringLiteral("left over"));
    dialog.show();
    QCOMPARE(dialog.txtPassword->text(), QString());
    QCOMPARE(dialog.geometry().center(), dialog.screen()->geometry().center());
    dialog.CancelBtn->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    dialog.show();
    dialog.OKBtn->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

QTEST_MAIN(StartMenuTest)
#include "tst_startmenu.moc"
