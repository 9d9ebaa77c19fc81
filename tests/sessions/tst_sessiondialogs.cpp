// The save and recover dialogs on a started terminal whose coin acceptor is a pseudo-terminal:
// opened from the start menu, over the delivered store and real folders.

#include "kiosk/Asistent.h"
#include "kiosk/Menu.h"
#include "sessions/GuardarSesion.h"
#include "sessions/RecuperarSesion.h"
#include "sessions/SessionRules.h"
#include "tests/sessions/SessionsRig.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Fills the open save dialog and presses Accept.
void fillSave(const QString &user, const QString &password, const QString &again)
{
    // Registers a handler for the next save dialog that fills the name and both password fields,
    // then queues the Accept click so the dialog's modal loop handles it.
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [=](QWidget *modal) {
        auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
        dialog->txtUsr_->setText(user);
        dialog->MskPsw->setText(password);
        dialog->MskPsw1->setText(again);
        QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
    });
}

// Does the same for the recover dialog, which has a name and one password field.
void fillRecover(const QString &user, const QString &password)
{
    whenModalNamed(QStringLiteral("frmRecuperarSesion"), [=](QWidget *modal) {
        auto *dialog = static_cast<TfrmRecuperarSesion *>(modal);
        dialog->txtUsr->setText(user);
        dialog->MskPsw->setText(password);
        QTimer::singleShot(0, dialog->btnAceptar, &QPushButton::click);
    });
}

} // namespace

// Every test builds its own SessionsRig, so terminals, folders and the store never carry over
// between tests.
class SessionDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveFromTheStartMenu();
    void coinDuringTheConfirmationIsKept();
    void saveRefusals_data();
    void saveRefusals();
    void fullPasswordField();
    void recoverAddsToTheClock();
    void recoverRefusals_data();
    void recoverRefusals();
    void sessionEndDuringABalloon();
    void storeMissingWhenShown_data();
    void storeMissingWhenShown();
};

void SessionDialogsTest::saveFromTheStartMenu()
{
    SessionsRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.writeFile(rig.working + QStringLiteral("/letter.txt"), "dear"));
    QVERIFY(rig.writeFile(rig.working + QStringLiteral("/photos/one.jpg"), "jpg"));
    QVERIFY(rig.writeFile(rig.working + QStringLiteral("/.hidden"), "h"));
    // 25 h 10 min plus half a second; the saved text below shows 25:10:00.
    rig.giveCredit(25 * Hour + 10 * Minute + 500);
    QVERIFY(rig.terminal->menu()->btnGuardaSesio->isEnabled());

    QString caption;
    QString confirmation;
    int gaugeMax = -1;
    int gaugeValue = -1;
    bool clockStoodDuringConfirmation = false;
    // The handler reads the caption and the gauge before typing anything, while the dialog is
    // fresh.
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
        caption = dialog->lblCaption->text();
        QCOMPARE(dialog->PrgBarra->value(), 0);
        dialog->txtUsr_->setText(QStringLiteral("Ñu"));
        // The two entries differ only in surrounding spaces, which are trimmed, so they count as
        // equal and the saved password is "secreto".
        dialog->MskPsw->setText(QStringLiteral(" secreto"));
        dialog->MskPsw1->setText(QStringLiteral("secreto "));
        // Runs while the confirmation balloon is up, so it records the gauge and the clock state
        // as they are at that point in the save.
        answerBalloon(&confirmation, [&, dialog](QWidget *) {
            gaugeMax = dialog->PrgBarra->maximum();
            gaugeValue = dialog->PrgBarra->value();
            clockStoodDuringConfirmation = !rig.bar->TmHora->isActive();
        });
        QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
    });
    // Opens the dialog the way a customer does, through the start menu button.
    rig.terminal->menu()->btnGuardaSesioClick();

    QCOMPARE(caption, rig.text(QStringLiteral("guardasesio"), QStringLiteral("frmGuardarSesion")));
    QVERIFY(confirmation.contains(QStringLiteral(" Ñu")));
    // Seven asterisks, the length of the trimmed password.
    QVERIFY(confirmation.contains(QStringLiteral("psw: *******")));
    QVERIFY(!confirmation.contains(QStringLiteral("secreto")));
    QVERIFY(!rig.sessions->dialogShowing());
    const QList<SavedSession> stored = rig.stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().user, QStringLiteral("Ñu"));
    QCOMPARE(stored.first().remainingText, QStringLiteral("25:10:00"));
    QVERIFY(storage::isNeverExpires(stored.first().expiry));
    QVERIFY(sessions::passwordMatches(QStringLiteral("secreto"), stored.first().password));
    // The time left the clock and the settings; the clock runs again for the next customer.
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:00"));
    // 0 here; the refusal and recover tests expect -1 after their own paths.
    QCOMPARE(rig.bar->SesioOberta, 0);
    QVERIFY(rig.bar->TmHora->isActive());
    QVERIFY(clockStoodDuringConfirmation);
    QCOMPARE(rig.counter(keys::contasesionsobertes), 1);
    // Every item of the working folder is in the session's folder; the working folder is empty.
    const QString folder = sessions::sessionFolder(rig.sessionsFolder, QStringLiteral("Ñu"));
    // The hidden file is listed too, because hidden entries are asked for and the list is sorted
    // by name.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral(".hidden"), QStringLiteral("letter.txt"), QStringLiteral("photos")}));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/photos/one.jpg")));
    QVERIFY(QDir(rig.working).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // The working folder has three top-level items (.hidden, letter.txt, photos), so the gauge has
    // a maximum of 3 and has reached 3 by the time the confirmation shows.
    QCOMPARE(gaugeMax, 3);
    QCOMPARE(gaugeValue, 3);
}

void SessionDialogsTest::coinDuringTheConfirmationIsKept()
{
    SessionsRig rig;
    QVERIFY(rig.ready);
    rig.giveCredit(40 * Minute);
    QString confirmation;
    answerBalloon(&confirmation, [&](QWidget *) {
        // Sends a coin message over the pseudo-terminal while the confirmation is still open.
        QVERIFY(rig.send("A0101B"));
    });
    fillSave(QStringLiteral("ana"), QStringLiteral("pw"), QStringLiteral("pw"));
    rig.sessions->openSaveDialog();

    // The never-expiring confirmation, with the password masked.
    const QString expected = rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_4_1")) +
        QStringLiteral(" ana") + rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_4_2")) +
        QStringLiteral(" psw: ** ") + rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_4_3"));
    QCOMPARE(confirmation, expected);
    QCOMPARE(rig.stored().first().remainingText, QStringLiteral("00:40:00"));
    // The coin is credited by the first tick after the session end, for the next customer.
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));
    QCOMPARE(rig.stored().first().remainingText, QStringLiteral("00:40:00"));
}

void SessionDialogsTest::saveRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<QString>("message");
    QTest::newRow("passwords differ") << QStringLiteral("bob") << QStringLiteral("pX") << QStringLiteral("0")
                                      << QStringLiteral("gs_5");
    QTest::newRow("name taken in another case")
        << QStringLiteral("ANA") << QStringLiteral("pw") << QStringLiteral("0") << QStringLiteral("gs_6");
    QTest::newRow("pasted name with a slash")
        << QStringLiteral("a/b") << QStringLiteral("pw") << QStringLiteral("0") << QStringLiteral("gs_6");
    QTest::newRow("validity not a number")
        << QStringLiteral("bob") << QStringLiteral("pw") << QStringLiteral("x") << QStringLiteral("gs_6");
    QTest::newRow("copy that fails") << QStringLiteral("bob") << QStringLiteral("pw") << QStringLiteral("0")
                                     << QStringLiteral("gs_6");
}

void SessionDialogsTest::saveRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, again);
    QFETCH(QString, validity);
    QFETCH(QString, message);
    SessionsRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.saveDirectly(QStringLiteral("ana"), QStringLiteral("first"), Hour));
    QVERIFY(rig.writeFile(rig.working + QStringLiteral("/letter.txt"), "dear"));
    if (QByteArray(QTest::currentDataTag()) == "copy that fails") {
        // Copied from the working folder, too deep for the staging folder's longer path.
        const QString longer = rig.folder.filePath(QString(200, QLatin1Char('s')) + QLatin1Char('/'));
        QVERIFY(QDir().mkpath(longer));
        QVERIFY(QFile::copy(
            rig.sessionsFolder + QStringLiteral("dataSesions.mdb"), longer + QStringLiteral("dataSesions.mdb")));
        rig.terminal->configuracio()->general().dirSesionsGuardades->setText(longer);
        rig.sessionsFolder = longer;
        QString deep = rig.working;
        // Each step adds 101 characters, and the loop ends once the path reaches 4000.
        while (deep.size() < 4000) {
            deep += QLatin1Char('/') + QString(100, QLatin1Char('d'));
        }
        QVERIFY(QDir().mkpath(deep));
    }
    rig.terminal->configuracio()->general().txtValitMaxim->setText(validity);
    rig.giveCredit(Hour);
    // saveDirectly stored ana, so saved is 1, and a refused save must leave the count as it was.
    const int saved = int(rig.stored().size());

    QString shown;
    bool dialogStillOpen = false;
    answerBalloon(&shown, [&](QWidget *) {
        dialogStillOpen = rig.sessions->dialogShowing();
        // The customer's time runs on under the message.
        QVERIFY(rig.bar->TmHora->isActive());
        // Queued so that it runs after the balloon is answered, when the save dialog, still open,
        // is the modal again; Exit then lets openSaveDialog return.
        QTimer::singleShot(0, [&]() {
            whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *dialog) {
                static_cast<TfrmGuardarSesion_ *>(dialog)->btnSortir->click();
            });
        });
    });
    fillSave(user, QStringLiteral("pw"), again);
    rig.sessions->openSaveDialog();

    QCOMPARE(shown, rig.text(QStringLiteral("MsgBox_GuardaSesio"), message));
    QVERIFY(dialogStillOpen);
    QCOMPARE(rig.stored().size(), saved);
    // The hour is still on the clock and no staging folder or pending file is left behind, so a
    // refusal undoes every step it began.
    QCOMPARE(rig.label(), QStringLiteral("01:00:00"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    QVERIFY(rig.bar->TmHora->isActive());
    QVERIFY(QFileInfo::exists(rig.working + QStringLiteral("/letter.txt")));
    QVERIFY(QDir(rig.sessionsFolder).entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
    QVERIFY(!QFileInfo::exists(rig.folder.controllerFolder() + QStringLiteral("/pendingsession.ini")));
}

void SessionDialogsTest::fullPasswordField()
{
    SessionsRig rig;
    QVERIFY(rig.ready);
    rig.giveCredit(Hour);
    QStringList shown;
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
        // Fourteen characters leave room for one more; the repeat field starts full at fifteen.
        dialog->MskPsw->setText(QString(14, QLatin1Char('a')));
        dialog->MskPsw1->setText(QString(15, QLatin1Char('a')));
        // Fourteen characters take a fifteenth quietly; a full field answers every key, Backspace too.
        QTest::keyClick(dialog->MskPsw, Qt::Key_B);
        QString text;
        answerBalloon(&text);
        QTest::keyClick(dialog->MskPsw, Qt::Key_C);
        shown.append(text);
        answerBalloon(&text);
        // On a full field Backspace brings up gs_9, and the field ends at fourteen characters.
        QTest::keyClick(dialog->MskPsw1, Qt::Key_Backspace);
        shown.append(text);
        QCOMPARE(dialog->MskPsw->text(), QString(14, QLatin1Char('a')) + QLatin1Char('b'));
        QCOMPARE(dialog->MskPsw1->text(), QString(14, QLatin1Char('a')));
        dialog->btnSortir->click();
    });
    rig.sessions->openSaveDialog();
    QCOMPARE(shown,
        (QStringList{rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_8")),
            rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_9"))}));
    QVERIFY(rig.stored().isEmpty());
}

void SessionDialogsTest::recoverAddsToTheClock()
{
    SessionsRig rig;
    QVERIFY(rig.ready);
    // kept.txt, which the check below finds back in home/documents, is expected to come from this
    // direct save.
    QVERIFY(rig.saveDirectly(QStringLiteral("Ñu"), QStringLiteral("secreto"), 25 * Hour + 10 * Minute));
    QVERIFY(rig.terminal->menu()->btnRecuperaSesio->isEnabled());
    // A coin went in while the dialog was open.
    rig.giveCredit(5 * Minute);

    QString shown;
    answerBalloon(&shown, [&](QWidget *) {
        QVERIFY(rig.bar->TmHora->isActive());
    });
    // The name in another case and the password with spaces both match the saved Ñu.
    fillRecover(QStringLiteral("ñU"), QStringLiteral(" secreto "));
    rig.sessions->openRecoverDialog();

    QCOMPARE(shown, rig.text(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_3")));
    // 25:10:00 saved plus the 5 minutes from the coin gives 25:15:00.
    QCOMPARE(rig.label(), QStringLiteral("25:15:00"));
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("25:15:00"));
    QCOMPARE(rig.bar->SesioOberta, -1);
    QVERIFY(rig.stored().isEmpty());
    QCOMPARE(rig.counter(keys::contasesionsobertes), -1);
    QCOMPARE(rig.counter(keys::contaconexions), 1);
    QCOMPARE(rig.folder.read(QStringLiteral("home/documents/kept.txt")), QByteArray("kept"));
    // The session's folder is gone from the sessions folder after the recovery.
    QCOMPARE(QDir(rig.sessionsFolder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!rig.sessions->dialogShowing());
}

void SessionDialogsTest::recoverRefusals_data()
{
    // Rows give the name, the password and the expected message key.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown name") << QStringLiteral("eva") << QStringLiteral("pw") << QStringLiteral("rs_1");
    // The name matches ana in any case, but the password is compared with its case, so PW is
    // refused with rs_2.
    QTest::newRow("wrong password") << QStringLiteral("ANA") << QStringLiteral("PW") << QStringLiteral("rs_2");
    // A pasted ".." is answered as an unknown name.
    QTest::newRow("pasted name with dots") << QStringLiteral("..") << QStringLiteral("pw") << QStringLiteral("rs_1");
}

void SessionDialogsTest::recoverRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    SessionsRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.saveDirectly(QStringLiteral("ana"), QStringLiteral("pw"), Hour));
    // The clock is started so that the balloon handler can check that it keeps running under the
    // message.
    rig.bar->startClock();
    QString shown;
    answerBalloon(&shown, [&](QWidget *) {
        QVERIFY(rig.bar->TmHora->isActive());
    });
    fillRecover(user, password);
    rig.sessions->openRecoverDialog();
    QCOMPARE(shown, rig.text(QStringLiteral("MsgBox_RecueprarSesion"), message));
    QVERIFY(!rig.sessions->dialogShowing());
    QCOMPARE(rig.stored().size(), 1);
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    QCOMPARE(rig.bar->SesioOberta, 0);
    QCOMPARE(rig.counter(keys::contaconexions), 0);
}

void SessionDialogsTest::sessionEndDuringABalloon()
{
    SessionsRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.writeFile(rig.working + QStringLiteral("/letter.txt"), "dear"));
    // 1500 ms of credit; the 2000 ms tick inside the balloon uses it all up.
    rig.giveCredit(1500);
    bool endedInside = false;
    whenModalNamed(QStringLiteral("Asistent"), [&](QWidget *) {
        // The time runs out while the balloon waits inside the Accept handler.
        rig.tick(2000);
        endedInside = !rig.sessions->dialogShowing();
    });
    // The differing passwords make Accept show a balloon, which is where the tick runs.
    fillSave(QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("other"));
    rig.sessions->openSaveDialog();

    QVERIFY(endedInside);
    QVERIFY(!rig.sessions->dialogShowing());
    QVERIFY(!rig.terminal->asistent().isShowing());
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    QVERIFY(rig.stored().isEmpty());
    // The session end cleared the working folder and saved nothing, even though Accept's handler
    // was still waiting.
    QVERIFY(!QFileInfo::exists(rig.working + QStringLiteral("/letter.txt")));
    // The start menu opens the dialog again.
    rig.giveCredit(Hour);
    whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *dialog) {
        static_cast<TfrmGuardarSesion_ *>(dialog)->btnSortir->click();
    });
    // Reopening through the start menu, which works once new credit is given, proves no state from
    // the ended dialog blocks it.
    rig.terminal->menu()->btnGuardaSesioClick();
}

void SessionDialogsTest::storeMissingWhenShown_data()
{
    // true drives the save dialog, false the recover dialog.
    QTest::addColumn<bool>("save");
    QTest::newRow("save") << true;
    QTest::newRow("recover") << false;
}

void SessionDialogsTest::storeMissingWhenShown()
{
    QFETCH(bool, save);
    SessionsRig rig;
    QVERIFY(rig.ready);
    // With the store file removed, showing either dialog finds no store.
    QVERIFY(QFile::remove(rig.sessionsFolder + QStringLiteral("dataSesions.mdb")));
    // The save needs credit to open; the recover dialog opens with none.
    rig.giveCredit(save ? Hour : 0);
    QString shown;
    bool stillOpen = false;
    const QString dialogName = save ? QStringLiteral("frmGuardarSesion_") : QStringLiteral("frmRecuperarSesion");
    answerBalloon(&shown, [&](QWidget *) {
        QTimer::singleShot(0, [&]() {
            whenModalNamed(dialogName, [&](QWidget *dialog) {
                stillOpen = dialog->isVisible();
                // Both dialogs name their exit button btnSortir, so one lookup serves both rows.
                dialog->findChild<QPushButton *>(QStringLiteral("btnSortir"))->click();
            });
        });
    });
    if (save) {
        rig.sessions->openSaveDialog();
    } else {
        rig.sessions->openRecoverDialog();
    }
    QCOMPARE(shown,
        save ? rig.text(QStringLiteral("MsgBox_GuardaSesio"), QStringLiteral("gs_2"))
             : rig.text(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_6")));
    QVERIFY(stillOpen);
    // A refused save leaves the hour on the clock.
    QCOMPARE(rig.label(), save ? QStringLiteral("01:00:00") : QStringLiteral("00:00:00"));
}

// Runs under a full QApplication because the test drives real dialogs.
QTEST_MAIN(SessionDialogsTest)
#include "tst_sessiondialogs.moc"
