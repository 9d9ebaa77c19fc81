// The operator's console on a started terminal: its settings round trip, the folder and input
// rules of its fields, its messages, the bonus switches and the buttons of its frame.
#include "admin/Configuracio.h"
#include "admin/console/BonusPage.h"
#include "admin/console/FtpPage.h"
#include "admin/console/GeneralPage.h"
#include "admin/console/OptionsPage.h"
#include "admin/console/ReportPage.h"
#include "admin/console/VersionPage.h"
#include "app/Terminal.h"
#include "common/Money.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Localitzacio.h"
#include "net/PujaContadors.h"
#include "platform/Crypto.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Answers every balloon with OK while it lives and keeps their texts.
class Balloons final : public QObject
{
public:
    // Polls from a timer instead of waiting on a signal, so a balloon that holds the caller inside
    // its own modal loop is still found and answered. The constructor starts polling at once, so
    // answering starts as soon as the Rig builds this member.
    Balloons()
    {
        // At 10 ms a balloon is answered well inside the 30 to 50 ms waits and the WAIT_COMPARE
        // polling the tests use, so a check made after those waits sees every balloon that
        // appeared.
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // Leaves the modal alone when answering is off, when nothing is modal, or when the
            // modal is some other dialog such as the folder picker in folderPickers. Only widgets
            // named Asistent are treated as balloons.
            if (!answering || !modal || modal->objectName() != QLatin1String("Asistent")) {
                return;
            }
            // The text is taken before the click, so texts lists balloons in the order they
            // appeared. A balloon without a balloonText label is still closed but adds nothing to
            // the list.
            if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
                texts << text->text();
            }
            // Clicking OK ends the balloon's modal state, so the code that raised it goes on.
            // Without an btnOk child the balloon stays open and the timer finds it again on the
            // next tick.
            if (auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("btnOk"))) {
                ok->click();
            }
        });
        m_timer.start();
    }
    // The record the tests compare with consoleMessage texts. Tests clear it when only the
    // balloons raised after a certain step should count.
    QStringList texts;
    // kioskClockLeavesConsoleMessages turns this off so its own whenModal handler can inspect the
    // balloon before closing it.
    bool answering = true;

private:
    // Held by value and connected with this as context, so polling stops when the Balloons object
    // goes away with its Rig.
    QTimer m_timer;
};

// Expected texts are read from the same Spanish language file and section the console uses, not
// written out in the test. A test therefore compares keys, and edited wording does not break it.
QString consoleMessage(const QString &key)
{
    return LanguageTexts(sourceDir() + QStringLiteral("/dist/idiomes/esp.ini"))
        .text(QStringLiteral("MsgBox_MenuConfiguracio"), key);
}

// The shared rig over a settings file of the test's choosing, its clock running, with every
// balloon answered.
struct Rig : StartedTerminal
{
    // Prepends the section header, so callers pass only key lines such as "proteccio=1\r\n".
    // platformLines adds platform entries, used by internetOptions to name a program.
    // testRunsTheClock is false, so the terminal's own timers run.
    explicit Rig(const QByteArray &settings = {}, const QByteArray &platformLines = {})
        : StartedTerminal(Options{
              .settings = "[settings]\r\n" + settings, .platformLines = platformLines, .testRunsTheClock = false})
    {
        // Inside a constructor a failing QVERIFY returns early and marks the running test as
        // failed.
        QVERIFY(ready);
    }

    // Reads the raw text of one key in the settings section. nullopt means the key is absent,
    // while an empty QString means it is present with no value. unparsableMinutesStopTheSave and
    // differingPasswordFields depend on that difference.
    std::optional<QString> stored(const QString &key) const
    {
        return terminal->settings().readRaw(keys::settings, key);
    }
    // The folder that the %C placeholders and the expected paths are built from.
    QString controller() const { return folder.controllerFolder(); }
    // Returned by reference, so tests can clear the commands the test shell recorded before the
    // action they check.
    QList<QStringList> &commands() { return test->shell->commands; }

    // Built after the StartedTerminal base, as members always are. It therefore answers balloons
    // raised from the end of the start onward, for as long as the Rig lives.
    Balloons balloons;
};

// Sends a FocusOut event straight to the field instead of moving focus, so no window has to be
// shown or active. The Tab reason counts as leaving the field. ActiveWindowFocusReason is used to
// check that losing focus to another window is ignored.
void focusOut(QWidget *field, Qt::FocusReason reason = Qt::TabFocusReason)
{
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &out);
}

// One settings key as the round trip sees it: where it lives, the text put in the file before
// loading, and the text expected after the console saves.
struct StoredKey
{
    const char *section;
    const char *key;
    const char *stored; // %C stands for the controller folder, %H for a password hash
    // The value expected after saving. It differs from stored only where the console rewrites a
    // value: folders gain exactly one trailing separator ("%C/BD" gives "%C/BD/", "%C/sesions//"
    // gives "%C/sesions/"), and "7.5" for dura comes back as "7,5".
    const char *saved;
};

// Every key the console saves, in the order in which it saves them, with a value unlike its default.
const StoredKey EveryKey[] = {
    {"settings", "ruta", "%C/BD", "%C/BD/"},
    {"settings", "dirsesionsguardades", "%C/sesions//", "%C/sesions/"},
    {"settings", "COM", "COM2", "COM2"},
    {"settings", "dura", "7.5", "7,5"},
    {"settings", "password", "%H", "%H"},
    {"settings", "dies", "30", "30"},
    {"settings", "tempsminim", "5", "5"},
    {"settings", "restaimpresio", "2", "2"},
    {"settings", "restagrabacio", "10", "10"},
    {"settings", "RutaXarxa", "\\\\server\\share", "\\\\server\\share"},
    {"settings", "Moneda", "$", "$"},
    {"settings", "Conversion", "0,5", "0,5"},
    {"settings", "guardasesio", "0", "0"},
    {"settings", "mostraLblImp", "0", "0"},
    {"settings", "mostraLblCd", "0", "0"},
    {"settings", "Reinicia", "1", "1"},
    {"settings", "Reinicia1", "1", "1"},
    {"settings", "HoraReinici", "06:30:00", "06:30:00"},
    {"settings", "HoraReinici1", "22:15:00", "22:15:00"},
    {"settings", "FitLogo", "%C/logo.png", "%C/logo.png"},
    {"settings", "FitFondo", "%C/fondo.jpg", "%C/fondo.jpg"},
    {"correu", "DIRECCIONDESTINATARIO", "boss@example.org", "boss@example.org"},
    {"correu", "DIRECCIONREMITENTE", "kiosk@example.org", "kiosk@example.org"},
    {"correu", "ASUNTO", "Contadores", "Contadores"},
    {"correu", "copia1", "a@example.org", "a@example.org"},
    {"correu", "copia2", "b@example.org", "b@example.org"},
    {"correu", "copia3", "c@example.org", "c@example.org"},
    {"correu", "copia4", "d@example.org", "d@example.org"},
    {"correu", "ULTIM", "01/12/2026", "01/12/2026"},
    {"correu", "SEGUENT", "15/12/2026", "15/12/2026"},
    {"correu", "INDEXPERIODE", "2", "2"},
    {"settings", "txtMailServerAddr", "smtp.example.org", "smtp.example.org"},
    {"settings", "txtMailUserName", "mailer", "mailer"},
    {"settings", "txtMailPassword", "mail-pw", "mail-pw"},
    {"settings", "txtMailRemitente", "kiosk@example.org", "kiosk@example.org"},
    {"settings", "nomEmpresa", "Cibercafé Sol", "Cibercafé Sol"},
    {"settings", "direccioEmpresa", "Calle Mayor 1", "Calle Mayor 1"},
    {"settings", "poblacioEmpresa", "València", "València"},
    {"settings", "telefonEmpresa", "960000000", "960000000"},
    {"settings", "nifEmpresa", "12345678", "12345678"},
    {"settings", "nifLletra", "Z", "Z"},
    {"settings", "ckConsultaContadors", "1", "1"},
    {"settings", "ckGuardaSesionsFTP", "1", "1"},
    {"settings", "txtUsuariFTP", "ftpuser", "ftpuser"},
    {"settings", "txtServidorFTP", "ftp.example.org", "ftp.example.org"},
    {"settings", "txtContrasenyaFTP", "ftp-pw", "ftp-pw"},
    {"settings", "datHoraInici1", "10:00:00", "10:00:00"},
    {"settings", "datHoraFi1", "12:00:00", "12:00:00"},
    {"settings", "datHoraInici2", "13:30:00", "13:30:00"},
    {"settings", "datHoraFi2", "14:45:30", "14:45:30"},
    {"settings", "datHoraInici3", "18:00:00", "18:00:00"},
    {"settings", "datHoraFi3", "20:00:00", "20:00:00"},
    {"settings", "datHoraInici4", "21:00:00", "21:00:00"},
    {"settings", "datHoraFi4", "23:59:00", "23:59:00"},
    {"settings", "rxBonHora1", "12,5", "12,5"},
    {"settings", "rxMonInici1", "1", "1"},
    {"settings", "rxMonFi1", "5,5", "5,5"},
    {"settings", "rxBonMon1", "10", "10"},
    {"settings", "rxBonHora2", "15", "15"},
    {"settings", "rxMonInici2", "6", "6"},
    {"settings", "rxMonFi2", "10", "10"},
    {"settings", "rxBonMon2", "20", "20"},
    {"settings", "rxBonHora3", "20", "20"},
    {"settings", "rxMonInici3", "10,5", "10,5"},
    {"settings", "rxMonFi3", "20", "20"},
    {"settings", "rxBonMon3", "25", "25"},
    {"settings", "rxBonHora4", "25", "25"},
    {"settings", "rxMonInici4", "20,5", "20,5"},
    {"settings", "rxMonFi4", "50", "50"},
    {"settings", "rxBonMon4", "30", "30"},
    {"settings", "rbBonificacioHoras", "1", "1"},
    {"settings", "rbBonificacioMonedes", "0", "0"},
    {"settings", "ckDeepBurner", "1", "1"},
    {"settings", "ckPresentacioPW", "1", "1"},
};

} // namespace

// Each private slot is one Qt test. A slot ending in _data fills the table that the slot of the
// same name runs once per row, and each run builds its own Rig, so no state passes between rows.
class ConfiguracioTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKeyRoundTrips();
    void everyKeyHasOneRow();
    void folderFieldsEndInOneSeparator_data();
    void folderFieldsEndInOneSeparator();
    void leavingTheDatabaseFolder();
    void folderPickers();
    void decimalFields_data();
    void decimalFields();
    void taxNumberFields_data();
    void taxNumberFields();
    void pastedTaxNumber();
    void tabLeavesFilteredFields_data();
    void tabLeavesFilteredFields();
    void differingPasswordFields();
    void passwordFieldsWhenClosing_data();
    void passwordFieldsWhenClosing();
    void noHashKeepsThePassword();
    void unwritableSettingsAreNotReportedSaved();
    void unparsableMinutesStopTheSave();
    void versionPage();
    void bonusSwitchesExcludeEachOther_data();
    void bonusSwitchesExcludeEachOther();
    void restartAndEndGoThroughTheSystem_data();
    void restartAndEndGoThroughTheSystem();
    void helpFollowsTheCustomerLanguage_data();
    void helpFollowsTheCustomerLanguage();
    void internetOptions_data();
    void internetOptions();
    void kioskClockLeavesConsoleMessages();
    void leavingAnFtpFieldSaves();
    void ftpFieldsFollowTheTwoBoxes();
    void closingSaves();
    void missingSessionsStoreLetsGoOfTheShare_data();
    void missingSessionsStoreLetsGoOfTheShare();
    void pictureFields();
};

// Builds a file from every EveryKey row and loads it into the console of a terminal already
// started over an empty file. It then removes the file and saves. Each key is checked against its
// saved value, and the keys of the settings section are checked for the order in which they were
// written.
void ConfiguracioTest::everyKeyRoundTrips()
{
    // %H becomes this hash, so checkPassword("operator") shows that the console took the hashed
    // password from the file.
    const QString hash = crypto::hashPassword(QStringLiteral("operator"));
    // Replaces both placeholders. With controller folder C, "%C/logo.png" becomes "C/logo.png",
    // and "%H" becomes the hash above.
    auto fill = [&](const char *value, const QString &controller) {
        return QString::fromUtf8(value).replace(QLatin1String("%C"), controller).replace(QLatin1String("%H"), hash);
    };
    Rig probe; // started over an empty file, then loaded again from the full one
    // proteccio is written into the file but is not an EveryKey row, so its value and position are
    // never compared.
    QByteArray settings = "proteccio=1\r\n";
    QByteArray correu = "[correu]\r\n";
    const QString controller = probe.controller();
    // Lines for correu are collected apart and appended after the settings lines, so the file
    // holds two sections, each in EveryKey order.
    for (const StoredKey &row : EveryKey) {
        const QByteArray line = row.key + QByteArray("=") + fill(row.stored, controller).toLatin1() + "\r\n";
        (QByteArray(row.section) == "correu" ? correu : settings) += line;
    }
    // Makes the sessions folder named in the file exist before the console loads it.
    QVERIFY(QDir().mkpath(controller + QStringLiteral("/sesions")));
    // Overwrites the settings file that the started terminal read, so the CarregaConfiguracio call
    // that follows loads the full set.
    QVERIFY(probe.folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\n" + settings + correu));
    TfrmConfiguracio &console = probe.console();
    console.CarregaConfiguracio();
    // Loading the full file raises no balloon, for example no report of a missing database folder.
    QVERIFY(probe.balloons.texts.isEmpty());

    // Loaded: the switched-on bonus has its table and the kiosk shows its picture.
    QVERIFY(console.bonus().datHoraInici[0]->isEnabled());
    // The file switches on the hours bonus (rbBonificacioHoras=1, rbBonificacioMonedes=0), so the
    // amounts table stays disabled while the hours table is enabled.
    QVERIFY(!console.bonus().rxMonInici[0]->isEnabled());
    // isVisibleTo the bar instead of isVisible, because the kiosk bar need not be on screen for
    // the picture to count as shown.
    QVERIFY(probe.terminal->menuPrincipal()->GifHappyHour->isVisibleTo(probe.terminal->menuPrincipal()));
    QVERIFY(console.checkPassword(QStringLiteral("operator")));

    // With the old file gone, every key found afterwards was written by this save and not left
    // over from the load.
    QVERIFY(QFile::remove(probe.terminal->settings().path()));
    QVERIFY(console.GuardaConfiguracio());
    // The new price applies at once, without a restart.
    QCOMPARE(probe.terminal->menuPrincipal()->minutesPerUnit(), Money::parse(QStringLiteral("7,5")).value());
    const IniDocument saved = probe.terminal->settings().load();
    QStringList wrong;
    QStringList order;
    for (const StoredKey &row : EveryKey) {
        const QString expected = fill(row.saved, controller);
        const auto value = saved.value(QLatin1String(row.section), QLatin1String(row.key));
        // Mismatches are collected so that a single failure message lists every wrong key, not
        // only the first.
        if (value != expected) {
            wrong << QStringLiteral("%1=%2 (expected %3)")
                         .arg(row.key, value.value_or(QStringLiteral("<none>")), expected);
        }
        // Only settings-section keys enter the order check. The correu keys are compared by value
        // only.
        if (QByteArray(row.section) == "settings") {
            order << QLatin1String(row.key);
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // Keys the save writes that are not EveryKey rows (proteccio, for one) are filtered out. Only
    // the relative order of the listed keys has to match EveryKey.
    QStringList savedOrder = saved.keys(keys::settings);
    savedOrder.removeIf([&](const QString &key) {
        return !order.contains(key);
    });
    QCOMPARE(savedOrder, order);
}

// Reads the console's table of settings fields. A Step row stands for no key; it marks the
// credit-rate step of the save. It is expected just before datHoraInici1, the first bonus key,
// which puts it after txtContrasenyaFTP.
void ConfiguracioTest::everyKeyHasOneRow()
{
    // One row per key, in the save order, and the credit rate between the FTP and bonus keys.
    Rig rig;
    QStringList rows;
    for (const SettingField &field : rig.console().settingsTable().fields()) {
        // Each row is rendered as "section/key", or as "<step>" for a Step field, so that a single
        // list comparison checks both content and order.
        rows << (field.kind == FieldKind::Step ? QStringLiteral("<step>")
                                               : field.section + QLatin1Char('/') + field.key);
    }
    QStringList expected;
    for (const StoredKey &row : EveryKey) {
        // The step is inserted before the first hours-bonus key, matching the place where
        // unparsableMinutesStopTheSave shows the save stopping.
        if (QByteArray(row.key) == "datHoraInici1") {
            expected << QStringLiteral("<step>");
        }
        expected << QLatin1String(row.section) + QLatin1Char('/') + QLatin1String(row.key);
    }
    QCOMPARE(rows, expected);
}

void ConfiguracioTest::folderFieldsEndInOneSeparator_data()
{
    // stored is the folder suffix written to the file, and shown is what the field must display
    // after loading.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("without") << "BD"
                             << "BD/";
    QTest::newRow("one") << "BD/"
                         << "BD/";
    QTest::newRow("doubled") << "BD//"
                             << "BD/";
}

// Writes the same suffix to both folder keys and reloads. Both fields must show exactly one
// trailing separator: "BD" and "BD//" both become "BD/".
void ConfiguracioTest::folderFieldsEndInOneSeparator()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Rig rig;
    // Writes go straight to the terminal's settings file, which the next CarregaConfiguracio
    // reads.
    IniFile settings = rig.terminal->settings();
    QVERIFY(settings.writeString(keys::settings, keys::ruta, rig.controller() + QLatin1Char('/') + stored));
    QVERIFY(
        settings.writeString(keys::settings, keys::dirsesionsguardades, rig.controller() + QLatin1Char('/') + stored));
    rig.console().CarregaConfiguracio();
    QCOMPARE(rig.console().general().dirRuta->text(), rig.controller() + QLatin1Char('/') + shown);
    QCOMPARE(rig.console().general().dirSesionsGuardades->text(), rig.controller() + QLatin1Char('/') + shown);

    // An empty sessions folder stays empty; a missing database folder is reported.
    QVERIFY(settings.writeString(keys::settings, keys::dirsesionsguardades, {}));
    QVERIFY(settings.writeString(keys::settings, keys::ruta, rig.controller() + QStringLiteral("/missing")));
    rig.console().CarregaConfiguracio();
    QCOMPARE(rig.console().general().dirSesionsGuardades->text(), QString());
    // Comparing with a one-item list also shows that the first load raised nothing, and that the
    // empty sessions folder raised nothing either. The missing database folder is the only thing
    // reported.
    QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_2"))});
}

// Leaving the database folder field behaves differently from other fields: an unchanged value
// writes nothing, and a changed one is written at once and confirmed with c_12.
void ConfiguracioTest::leavingTheDatabaseFolder()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    // The stored value is taken before the test, so the checks below can show that neither leaving
    // the field nor a full save changed it.
    const auto before = rig.stored(keys::ruta);

    // Entered and left unchanged: nothing written, nothing shown; a save then leaves it alone too.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // The FocusIn comes first, so leaving the field is paired with entering it, as an operator
    // tabbing through would do.
    QApplication::sendEvent(console.general().dirRuta, &in);
    focusOut(console.general().dirRuta);
    // Longer than the 10 ms balloon polling, so a balloon raised by leaving the field would
    // already be in texts when the emptiness check runs.
    QTest::qWait(50);
    QCOMPARE(rig.stored(keys::ruta), before);
    QVERIFY(console.GuardaConfiguracio());
    QCOMPARE(rig.stored(keys::ruta), before);
    QVERIFY(rig.balloons.texts.isEmpty());

    // Changed: written at once and confirmed.
    const QString other = rig.controller() + QStringLiteral("/otra/");
    QApplication::sendEvent(console.general().dirRuta, &in);
    // The same FocusIn event object is sent again to start a second visit to the field.
    console.general().dirRuta->setText(other);
    focusOut(console.general().dirRuta);
    WAIT_COMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_12"))});
    // The text is stored as typed, trailing separator included, and no full save is needed for it.
    QCOMPARE(rig.stored(keys::ruta), std::optional<QString>(other));
}

void ConfiguracioTest::folderPickers()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    const QString chosen = rig.controller() + QStringLiteral("/elegida");
    QVERIFY(QDir().mkpath(chosen));
    // whenModal is set up before the click, because the click opens the folder dialog modally and
    // returns only after the handler has accepted it.
    auto pick = [&](const QString &button) {
        bool qtDialog = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            // Records whether the modal is Qt's own file dialog. The check after the click fails
            // if any other dialog appears, or if none appears.
            qtDialog = dialog && dialog->testOption(QFileDialog::DontUseNativeDialog);
            if (dialog) {
                dialog->setDirectory(chosen);
                static_cast<QDialog *>(dialog)->accept(); // public in QDialog, the file dialog's own runs
            }
        });
        console.findChild<QToolButton *>(button)->click();
        // qtDialog stays false when no QFileDialog appeared, so a picker that opened nothing also
        // fails here.
        QVERIFY(qtDialog);
    };

    // The database folder: a pick is a change of the field, written at once and confirmed.
    pick(QStringLiteral("btnDirRuta"));
    // The picked folder is shown with one separator added, as typed folders are.
    QCOMPARE(console.general().dirRuta->text(), chosen + QLatin1Char('/'));
    QCOMPARE(rig.stored(keys::ruta), std::optional<QString>(chosen + QLatin1Char('/')));
    WAIT_COMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_12"))});

    // Unlike the database folder, the sessions folder is only shown after the pick. It is checked
    // as stored only after the console is closed.
    pick(QStringLiteral("btnDirSesionsGuardades"));
    QCOMPARE(console.general().dirSesionsGuardades->text(), chosen + QLatin1Char('/'));
    // Closing saves it, as a typed folder.
    console.reject();
    QCOMPARE(rig.stored(keys::dirsesionsguardades), std::optional<QString>(chosen + QLatin1Char('/')));
}

void ConfiguracioTest::decimalFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Each filtered field gets two rows. "1.5" becomes "1,5" because the full stop is turned into
    // a comma. "a1 b2,5-" becomes "12,5" because letters, blanks and the minus sign are dropped.
    for (const char *field :
        {"txtDuracio", "txtConverion", "txtMinimGuardar", "txtDescontarImpresio", "txtValitMaxim"}) {
        QTest::addRow("%s full stop", field) << field << "1.5"
                                             << "1,5";
        QTest::addRow("%s letters and blanks", field) << field << "a1 b2,5-"
                                                      << "12,5";
    }
    // The CD charge field has no filter, so both the full stop and the letter stay.
    QTest::newRow("CD charge unfiltered") << "txtDescontarGrabacio"
                                          << "1.5x"
                                          << "1.5x";
}

void ConfiguracioTest::decimalFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Rig rig;
    auto *edit = rig.console().findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // The Rig loads a value into the field, so it is cleared before typing.
    edit->clear();
    // keyClicks sends one key event per character, so the field's key filter applies. setText
    // would bypass the filter.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

void ConfiguracioTest::taxNumberFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The digits field keeps only digits, ignores a typed backspace character, and stops at twelve
    // digits: thirteen typed leave "123456789012".
    QTest::newRow("digits only") << "txtNIFEmpresa"
                                 << "12a3-"
                                 << "123";
    QTest::newRow("backspace dropped") << "txtNIFEmpresa"
                                       << "123\b"
                                       << "123";
    QTest::newRow("twelve at most") << "txtNIFEmpresa"
                                    << "1234567890123"
                                    << "123456789012";
    // The letter field upper-cases its letter, refuses digits and Return, and holds one letter:
    // "ab" leaves "A". Unlike the digits field, a backspace there erases the letter.
    QTest::newRow("letter upper case") << "txtNIFLletra"
                                       << "x"
                                       << "X";
    QTest::newRow("no digit as letter") << "txtNIFLletra"
                                        << "5"
                                        << "";
    QTest::newRow("one letter") << "txtNIFLletra"
                                << "ab"
                                << "A";
    QTest::newRow("letter erased") << "txtNIFLletra"
                                   << "z\b"
                                   << "";
    QTest::newRow("return no letter") << "txtNIFLletra"
                                      << "\r"
                                      << "";
}

void ConfiguracioTest::taxNumberFields()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // The FTP page's fields take input while one of its boxes is ticked.
    Rig rig("ckGuardaSesionsFTP=1\r\n");
    auto *edit = rig.console().findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// insert bypasses key events. Here the whole text is refused, not filtered: "12A3" leaves the
// field empty, not "123". No box is ticked because programmatic insertion does not need the field
// enabled.
void ConfiguracioTest::pastedTaxNumber()
{
    Rig rig;
    QLineEdit *digits = rig.console().ftp().txtNIFEmpresa;
    QLineEdit *letter = rig.console().ftp().txtNIFLletra;
    digits->clear();
    digits->insert(QStringLiteral("12A3")); // as a paste does
    QCOMPARE(digits->text(), QString());
    digits->insert(QStringLiteral("123"));
    QCOMPARE(digits->text(), QStringLiteral("123"));
    letter->clear();
    // The letter field refuses a pasted digit in the same way.
    letter->insert(QStringLiteral("7"));
    QCOMPARE(letter->text(), QString());
}

void ConfiguracioTest::tabLeavesFilteredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("page");
    for (const char *field :
        {"txtDuracio", "txtConverion", "txtMinimGuardar", "txtDescontarImpresio", "txtValitMaxim"}) {
        // The page each field sits on: txtConverion is on page 1, the other decimal fields on page
        // 0 and both tax fields on page 11. showPage uses this to bring the field up before it
        // takes focus.
        QTest::newRow(field) << field << (QByteArray(field) == "txtConverion" ? 1 : 0);
    }
    QTest::newRow("txtNIFEmpresa") << "txtNIFEmpresa" << 11;
    QTest::newRow("txtNIFLletra") << "txtNIFLletra" << 11;
}

// Tab has to take focus out of a field that filters keys, and must not leave a tab character
// behind: the text stays empty.
void ConfiguracioTest::tabLeavesFilteredFields()
{
    QFETCH(QString, field);
    QFETCH(int, page);
    // The FTP page's fields take input while one of its boxes is ticked.
    Rig rig("ckGuardaSesionsFTP=1\r\n");
    TfrmConfiguracio &console = rig.console();
    console.showPage(page);
    auto *edit = console.findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->clear();
    edit->setFocus();
    // Checks that focus really landed in the field, so the later focus check means that Tab moved
    // it.
    QCOMPARE(console.focusWidget(), edit);
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(console.focusWidget() != edit);
    QCOMPARE(edit->text(), QString());
}

void ConfiguracioTest::differingPasswordFields()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    for (QLineEdit *field : {console.general().ePassword, console.general().mskConfirmaPSW}) {
        // Polishing first makes the field's style report its real password character, which must
        // be '*' in both fields.
        field->ensurePolished();
        QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field), int('*'));
    }
    console.general().ePassword->setText(QStringLiteral("secret"));
    console.general().mskConfirmaPSW->setText(QStringLiteral("secreT"));
    // The fields differ only in one letter's case, and that is enough to raise c_10.
    focusOut(console.general().mskConfirmaPSW);
    WAIT_COMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_10"))});

    // A window taking the activation is no leaving of the field.
    focusOut(console.general().mskConfirmaPSW, Qt::ActiveWindowFocusReason);
    console.general().mskConfirmaPSW->setText(QStringLiteral("secret"));
    focusOut(console.general().mskConfirmaPSW);
    QTest::qWait(50);
    QCOMPARE(rig.balloons.texts.size(), 1);

    // The confirmation is what is stored, as a hash.
    QVERIFY(console.GuardaConfiguracio());
    // value_or maps a missing key to an empty string, which then fails the hash check.
    const QString stored = rig.stored(keys::password).value_or(QString());
    QVERIFY(crypto::isPasswordHash(stored));
    QVERIFY(crypto::verifyPassword(QStringLiteral("secret"), stored));
    QVERIFY(console.passwordIsSet());

    // Blanks alone are no password: stored as none, so the service code does not ask.
    console.general().ePassword->setText(QStringLiteral("   "));
    console.general().mskConfirmaPSW->setText(QStringLiteral("   "));
    QVERIFY(console.GuardaConfiguracio());
    // The key is present with an empty value, not removed.
    QCOMPARE(rig.stored(keys::password), std::optional<QString>(QString()));
    QVERIFY(!console.passwordIsSet());
}

void ConfiguracioTest::passwordFieldsWhenClosing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("confirmation");
    // Each row types into both fields and closes the console. A one-sided or differing pair keeps
    // "operator" and raises c_10. Two empty fields keep it silently. Only two matching fields
    // replace it.
    QTest::addColumn<QString>("storedAfter"); // the password that opens the console afterwards
    QTest::addColumn<bool>("differ");
    QTest::newRow("both empty") << ""
                                << ""
                                << "operator" << false;
    QTest::newRow("first field only") << "nueva"
                                      << ""
                                      << "operator" << true;
    QTest::newRow("confirmation only") << ""
                                       << "nueva"
                                       << "operator" << true;
    QTest::newRow("fields differ") << "nueva"
                                   << "nueve"
                                   << "operator" << true;
    QTest::newRow("fields agree") << "nueva"
                                  << "nueva"
                                  << "nueva" << false;
}

void ConfiguracioTest::passwordFieldsWhenClosing()
{
    QFETCH(QString, first);
    QFETCH(QString, confirmation);
    QFETCH(QString, storedAfter);
    QFETCH(bool, differ);
    // The settings file starts with the hash of "operator", so storedAfter can be checked against
    // a known old password.
    Rig rig("password=" + crypto::hashPassword(QStringLiteral("operator")).toLatin1() + "\r\n");
    TfrmConfiguracio &console = rig.console();
    console.show();
    // Balloons raised while opening the console are dropped, so only those of the close count.
    rig.balloons.texts.clear();
    console.general().ePassword->setText(first);
    console.general().mskConfirmaPSW->setText(confirmation);
    console.reject(); // Escape; the window manager's close request ends the same way
    // The console closes in every row, even when the fields differ and c_10 is shown.
    QVERIFY(!console.isVisible());
    const QString stored = rig.stored(keys::password).value_or(QString());
    QVERIFY(crypto::verifyPassword(storedAfter, stored));
    QVERIFY(console.checkPassword(storedAfter));
    QCOMPARE(rig.balloons.texts, differ ? QStringList{consoleMessage(QStringLiteral("c_10"))} : QStringList());
}

void ConfiguracioTest::noHashKeepsThePassword()
{
    // With no random source no hash can be made: the old password stays and the save says it failed.
    Rig rig("password=" + crypto::hashPassword(QStringLiteral("operator")).toLatin1() + "\r\n");
    TfrmConfiguracio &console = rig.console();
    const auto before = rig.stored(keys::password);
    // The general page's hashing is a replaceable function. An empty result is how the console
    // sees that no hash could be made.
    console.general().hashPassword = [](const QString &) {
        return QString();
    };
    console.general().ePassword->setText(QStringLiteral("nueva"));
    console.general().mskConfirmaPSW->setText(QStringLiteral("nueva"));
    // The save reports failure and the file keeps the old hash: the hash of "nueva" is never
    // written.
    QVERIFY(!console.GuardaConfiguracio());
    QCOMPARE(rig.stored(keys::password), before);
    QVERIFY(console.checkPassword(QStringLiteral("operator")));
    QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_noguardat"))});
}

void ConfiguracioTest::unwritableSettingsAreNotReportedSaved()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    // If this key were missing from the language file, the expected text would be empty and the
    // balloon checks below would prove less.
    QVERIFY(!consoleMessage(QStringLiteral("c_noguardat")).isEmpty());
    // A folder where the settings file goes: every write fails, even as root.
    const QString path = rig.terminal->settings().path();
    QVERIFY(QFile::remove(path));
    // A folder now sits at the settings file's path, so opening it as a file fails.
    QVERIFY(QDir().mkpath(path));

    QVERIFY(!console.GuardaConfiguracio());
    QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_noguardat"))});

    // The database folder field: no c_12, and the next save tries again.
    rig.balloons.texts.clear();
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(console.general().dirRuta, &in);
    console.general().dirRuta->setText(rig.controller() + QStringLiteral("/otra/"));
    focusOut(console.general().dirRuta);
    WAIT_COMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_noguardat"))});
    // Once the path is a writable file again, the next full save writes the text the field still
    // holds.
    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(console.GuardaConfiguracio());
    QCOMPARE(rig.stored(keys::ruta), std::optional<QString>(rig.controller() + QStringLiteral("/otra/")));
}

void ConfiguracioTest::unparsableMinutesStopTheSave()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    // "abc" cannot be parsed as minutes. The hours switch is ticked so that bonus keys would be
    // written if the save got that far.
    console.general().txtDuracio->setText(QStringLiteral("abc"));
    console.bonus().rbBonificacioHoras->setChecked(true);
    // Removing the file means each key found afterwards was written by this save.
    QVERIFY(QFile::remove(rig.terminal->settings().path()));
    QVERIFY(!console.GuardaConfiguracio());
    QCOMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_dura"))});
    QVERIFY(!consoleMessage(QStringLiteral("c_dura")).isEmpty());
    // The keys before the credit rate are written, the bonus keys are not.
    QCOMPARE(rig.stored(keys::txtContrasenyaFTP), std::optional<QString>(QString()));
    QCOMPARE(rig.stored(keys::dura), std::optional<QString>(QStringLiteral("abc")));
    QCOMPARE(rig.stored(keys::rbBonificacioHoras), std::nullopt);
}

void ConfiguracioTest::versionPage()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    // Passes whether or not the FTP configuration file existed, and leaves it absent so the
    // version field falls back to "1".
    QVERIFY(!QFile::exists(rig.terminal->configFtp().path()) || QFile::remove(rig.terminal->configFtp().path()));
    // Selecting the fifteenth tree item switches the page and its caption, as a click in the tree
    // would.
    console.ArbreMenu->setCurrentItem(console.ArbreMenu->topLevelItem(14));
    QCOMPARE(console.currentPage(), 14);
    QCOMPARE(console.LCaption->text(), QStringLiteral("Versión ..."));
    QCOMPARE(console.version().txtVersioActual->text(), QStringLiteral("1"));

    QVERIFY(rig.terminal->configFtp().writeString(keys::settings, keys::verpc, QStringLiteral("7")));
    // A value written to the file shows only after the page is entered again through
    // ArbreMenuChanging.
    console.ArbreMenuChanging(14);
    QCOMPARE(console.version().txtVersioActual->text(), QStringLiteral("7"));

    // The manual update: both versions "1", the updater started hidden, the button spent.
    QVERIFY(rig.terminal->verIni().writeString(keys::settings, keys::verftp, QStringLiteral("7")));
    // Clears earlier program starts, so the comparison below sees only what the button started.
    rig.test->shell->started.clear();
    QTest::mouseClick(console.version().btnDescarga, Qt::LeftButton);
    QVERIFY(!console.version().btnDescarga->isEnabled());
    QCOMPARE(rig.terminal->verIni().readString(keys::settings, keys::verftp), QStringLiteral("1"));
    QCOMPARE(rig.terminal->configFtp().readString(keys::settings, keys::verpc), QStringLiteral("1"));
    // Exactly one start is recorded: fetchvane in the controller's ftp folder, with no arguments.
    QCOMPARE(rig.test->shell->started, QList<QStringList>{{rig.controller() + QStringLiteral("/ftp/fetchvane")}});
}

void ConfiguracioTest::bonusSwitchesExcludeEachOther_data()
{
    // Each character clicks one switch. Clicking the other switch turns the first off, and
    // clicking a switch that is on turns it off ("HH" leaves both off), which a plain
    // auto-exclusive radio pair would not allow.
    QTest::addColumn<QString>("clicks"); // H hours switch, M amount switch
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("amounts");
    QTest::newRow("hours") << "H" << true << false;
    QTest::newRow("amounts") << "M" << false << true;
    QTest::newRow("hours then amounts") << "HM" << false << true;
    QTest::newRow("amounts then hours") << "MH" << true << false;
    QTest::newRow("hours off again") << "HH" << false << false;
    QTest::newRow("amounts off again") << "MM" << false << false;
}

void ConfiguracioTest::bonusSwitchesExcludeEachOther()
{
    QFETCH(QString, clicks);
    QFETCH(bool, hours);
    QFETCH(bool, amounts);
    // Each row starts from a fresh Rig, with both switches off and the happy-hour picture hidden.
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    TfrmMenuPrincipal *bar = rig.terminal->menuPrincipal();
    QVERIFY(!bar->GifHappyHour->isVisibleTo(bar));
    // click() emits clicked as a user's click does, so the switches' handlers run.
    for (QChar c : clicks) {
        (c == QLatin1Char('H') ? console.bonus().rbBonificacioHoras : console.bonus().rbBonificacioMonedes)->click();
    }
    QCOMPARE(console.bonus().rbBonificacioHoras->isChecked(), hours);
    QCOMPARE(console.bonus().rbBonificacioMonedes->isChecked(), amounts);
    // In all four rows, the hours bonus fields follow the hours switch and the amounts bonus
    // fields follow the amounts switch.
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(console.bonus().datHoraInici[row]->isEnabled(), hours);
        QCOMPARE(console.bonus().datHoraFi[row]->isEnabled(), hours);
        QCOMPARE(console.bonus().rxBonHora[row]->isEnabled(), hours);
        QCOMPARE(console.bonus().rxMonInici[row]->isEnabled(), amounts);
        QCOMPARE(console.bonus().rxMonFi[row]->isEnabled(), amounts);
        QCOMPARE(console.bonus().rxBonMon[row]->isEnabled(), amounts);
    }
    // The kiosk's happy-hour picture shows, moving, while either bonus is on.
    QCOMPARE(bar->GifHappyHour->isVisibleTo(bar), hours || amounts);
    QCOMPARE(bar->GifHappyHour->movie()->state() == QMovie::Running, hours || amounts);
}

void ConfiguracioTest::restartAndEndGoThroughTheSystem_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("restart");
    // Each action has a picture and a label. Both must act the same way: restart ends the program
    // and records the restart, while end only ends it.
    QTest::newRow("restart picture") << "imgApaga" << true;
    QTest::newRow("restart words") << "lblApagaMakina" << true;
    QTest::newRow("end picture") << "imgTancaPrograma" << false;
    QTest::newRow("end words") << "lblTancaAplicacio" << false;
}

void ConfiguracioTest::restartAndEndGoThroughTheSystem()
{
    QFETCH(QString, control);
    QFETCH(bool, restart);
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    // No delay, so the terminal reaches its ending state within WAIT_VERIFY.
    rig.terminal->restartDelayMs = 0;
    auto *widget = console.findChild<QWidget *>(control);
    QVERIFY(widget);
    rig.commands().clear();
    // Buttons get click(). Other widgets such as labels need a real mouse press to reach their
    // handlers.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
    } else {
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    WAIT_VERIFY(rig.terminal->isEnding());
    const QString restartLog = rig.folder.restartLog();
    // A restart is recognised by any recorded command whose words mention the restart log path.
    const bool restarted = std::any_of(rig.commands().cbegin(), rig.commands().cend(), [&](const QStringList &c) {
        return c.join(QLatin1Char(' ')).contains(restartLog);
    });
    QCOMPARE(restarted, restart);
    // The test shell records commands without running them, so the log file is never created.
    QVERIFY(!QFile::exists(restartLog)); // recorded, never run
}

void ConfiguracioTest::helpFollowsTheCustomerLanguage_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("folder");
    // The language code picks the help folder, and the two do not map by name: "ang" gives
    // ajuda_ing. "ANG" in capitals matches no code, and no browser is started.
    QTest::newRow("esp") << QByteArray("esp") << "ajuda_esp";
    QTest::newRow("ale") << QByteArray("ale") << "ajuda_ale";
    QTest::newRow("ang") << QByteArray("ang") << "ajuda_ing";
    QTest::newRow("fra") << QByteArray("fra") << "ajuda_fr";
    QTest::newRow("por") << QByteArray("por") << "ajuda_por";
    QTest::newRow("capitals") << QByteArray("ANG") << "";
}

void ConfiguracioTest::helpFollowsTheCustomerLanguage()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, folder);
    Rig rig("idioma=" + code + "\r\n");
    // Switching the console's own language to French after start leaves the help on the customer
    // language set by idioma.
    rig.console().Localitza(QStringLiteral("fra")); // a console flag changes nothing here
    rig.commands().clear();
    rig.console().Image2->click();
    if (folder.isEmpty()) {
        QVERIFY(rig.commands().isEmpty());
        return;
    }
    const QString page =
        rig.controller() + QStringLiteral("/ajudaconfiguracio/") + folder + QStringLiteral("/index.htm");
    // Exactly one command: the browser with the index page of the chosen help folder.
    QCOMPARE(rig.commands(), (QList<QStringList>{{QStringLiteral("x-www-browser"), page}}));
    // The page must exist in the controller folder, so every mapped folder is a real folder.
    QVERIFY(QFile::exists(page));
}

void ConfiguracioTest::internetOptions_data()
{
    QTest::addColumn<QByteArray>("proteccio");
    QTest::addColumn<bool>("opens");
    // With protection on, the button shows c_26 and starts nothing. With it off, it runs the
    // program named in the platform lines.
    QTest::newRow("protected") << QByteArray("1") << false;
    QTest::newRow("unprotected") << QByteArray("0") << true;
}

void ConfiguracioTest::internetOptions()
{
    QFETCH(QByteArray, proteccio);
    QFETCH(bool, opens);
    Rig rig("proteccio=" + proteccio + "\r\n", "[programs]\ninternetoptions=inetoptions --all\n");
    rig.commands().clear();
    rig.console().options().BtnOpcionsInternet->click();
    if (opens) {
        // The platform line "inetoptions --all" is split into program and argument in the recorded
        // command.
        QCOMPARE(rig.commands(), (QList<QStringList>{{QStringLiteral("inetoptions"), QStringLiteral("--all")}}));
        QVERIFY(rig.balloons.texts.isEmpty());
    } else {
        WAIT_COMPARE(rig.balloons.texts, QStringList{consoleMessage(QStringLiteral("c_26"))});
        QVERIFY(rig.commands().isEmpty());
    }
}

void ConfiguracioTest::kioskClockLeavesConsoleMessages()
{
    // Without credit every clock tick closes the kiosk's balloons; a console message stays.
    Rig rig("proteccio=1\r\n");
    // Without this the Balloons timer could close the balloon before the handler below inspects
    // it.
    rig.balloons.answering = false;
    bool showingAfterTicks = false;
    QString text;
    // whenModal is set up before the click. The handler runs while the balloon is modal, forces
    // three clock ticks, checks that the balloon is still shown, records its text and closes it
    // itself.
    whenModal([&](QWidget *modal) {
        for (int tick = 0; tick < 3; ++tick) {
            rig.terminal->menuPrincipal()->TmHoraTimer();
        }
        showingAfterTicks = modal->isVisible();
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            text = label->text();
        }
        clickModalButton(QStringLiteral("btnOk"));
    });
    // Protection is on, so this click raises c_26. The click returns only after the handler has
    // closed the balloon.
    rig.console().options().BtnOpcionsInternet->click();
    QVERIFY(showingAfterTicks);
    QCOMPARE(text, consoleMessage(QStringLiteral("c_26")));
}

void ConfiguracioTest::leavingAnFtpFieldSaves()
{
    // The FTP page's fields take input while one of its boxes is ticked.
    Rig rig("ckGuardaSesionsFTP=1\r\n");
    TfrmConfiguracio &console = rig.console();
    // Changed only on screen. The leaves below are what write it.
    console.options().txtMoneda->setText(QStringLiteral("£"));
    for (QLineEdit *field :
        {console.ftp().txtServidorFTP, console.ftp().txtUsuariFTP, console.ftp().txtContrasenyaFTP}) {
        // Reset to € on each pass, so £ in the file can only come from this field's own leave.
        QVERIFY(rig.terminal->settings().writeString(keys::settings, keys::Moneda, QStringLiteral("€")));
        field->setText(QStringLiteral("new value"));
        // Losing focus to another window must not save: Moneda stays €.
        focusOut(field, Qt::ActiveWindowFocusReason);
        QTest::qWait(30);
        QCOMPARE(rig.stored(keys::Moneda), std::optional<QString>(QStringLiteral("€")));
        focusOut(field);
        // Every setting is saved, not only the field's own.
        WAIT_COMPARE(rig.stored(keys::Moneda), std::optional<QString>(QStringLiteral("£")));
        // Each field is stored under a key equal to its object name.
        QCOMPARE(rig.stored(field->objectName()), std::optional<QString>(QStringLiteral("new value")));
    }
}

void ConfiguracioTest::ftpFieldsFollowTheTwoBoxes()
{
    Rig rig("ckConsultaContadors=1\r\n");
    FtpPage &ftp = rig.console().ftp();
    // Nine fields that are enabled while either box is ticked and disabled when both are off.
    const QList<QLineEdit *> fields{ftp.txtServidorFTP, ftp.txtUsuariFTP, ftp.txtContrasenyaFTP, ftp.txtNomEmpresa,
        ftp.txtDireccioEmpresa, ftp.txtPoblacioEmpresa, ftp.txtTelefonEmpresa, ftp.txtNIFEmpresa, ftp.txtNIFLletra};
    auto enabled = [&]() {
        int n = 0;
        for (QLineEdit *field : fields) {
            n += field->isEnabled() ? 1 : 0;
        }
        return n;
    };
    // Traced: the start has Consulta on, so all nine are enabled. Unticking Consulta gives 0.
    // Ticking Guarda gives 9, and so does ticking Consulta again. Unticking Guarda and then
    // Consulta gives 0.
    QVERIFY(ftp.ckConsultaContadors->isChecked());
    QCOMPARE(enabled(), fields.size());
    ftp.ckConsultaContadors->click();
    QCOMPARE(enabled(), 0);
    ftp.ckGuardaSesionsFTP->click();
    QCOMPARE(enabled(), fields.size());
    ftp.ckConsultaContadors->click();
    QCOMPARE(enabled(), fields.size());
    ftp.ckGuardaSesionsFTP->click();
    ftp.ckConsultaContadors->click();
    QCOMPARE(enabled(), 0);
    // The counter upload waits on its quarter-hour timer from the console's creation.
    QVERIFY(ftp.counterUpload().TmPujaContadors->isActive());
    // 900000 ms is fifteen minutes.
    QCOMPARE(ftp.counterUpload().TmPujaContadors->interval(), 900000);
}

void ConfiguracioTest::closingSaves()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    console.show();
    console.options().txtMoneda->setText(QStringLiteral("CHF"));
    // The report period the operator picks (the list shows the fourth item first).
    console.report().cbEnviament->setCurrentIndex(3);
    Q_EMIT console.report().cbEnviament->activated(3);
    // Relocalising refills the texts of the list, and the picked index must stay at 3.
    console.Localitza(QStringLiteral("ang"));
    QCOMPARE(console.report().cbEnviament->currentIndex(), 3);
    console.reject(); // Escape
    QCOMPARE(rig.stored(keys::Moneda), std::optional<QString>(QStringLiteral("CHF")));
    // The default -1 makes a missing key fail. The period is saved in the correu section.
    QCOMPARE(rig.terminal->settings().readInteger(keys::correu, keys::INDEXPERIODE, -1), 3);
    QVERIFY(!console.isVisible());
}

void ConfiguracioTest::missingSessionsStoreLetsGoOfTheShare_data()
{
    QTest::addColumn<bool>("storeThere");
    QTest::addColumn<QByteArray>("share");
    QTest::addColumn<bool>("sessionsFolderSet");
    QTest::addColumn<bool>("letGo");
    // Let go only when the share and the sessions folder are both set and the folder has no
    // dataSesions.mdb. Every other row keeps the share.
    QTest::newRow("store missing") << false << QByteArray("//server/sesions") << true << true;
    QTest::newRow("store there") << true << QByteArray("//server/sesions") << true << false;
    QTest::newRow("no share") << false << QByteArray() << true << false;
    QTest::newRow("no sessions folder") << false << QByteArray("//server/sesions") << false << false;
}

void ConfiguracioTest::missingSessionsStoreLetsGoOfTheShare()
{
    QFETCH(bool, storeThere);
    QFETCH(QByteArray, share);
    QFETCH(bool, sessionsFolderSet);
    QFETCH(bool, letGo);
    // A separate test folder holds the share's sessions folder, apart from the Rig's own folder.
    TestFolder names;
    const QString sessions = names.filePath(QStringLiteral("share/sesions"));
    QVERIFY(QDir().mkpath(sessions));
    if (storeThere) {
        QVERIFY(names.write(QStringLiteral("share/sesions/dataSesions.mdb"), "x"));
    }
    const QByteArray folderLine =
        sessionsFolderSet ? "dirsesionsguardades=" + sessions.toUtf8() + "\r\n" : QByteArray();
    // The start of the terminal makes the decision, so only the settings are arranged before the
    // Rig is built.
    Rig rig(folderLine + "RutaXarxa=" + share + "\r\n");
    const QStringList unmap{QStringLiteral("echo"), QStringLiteral("unmap"), sessions};
    // contains checks for exactly this recorded command, so a differing path or extra argument
    // does not count.
    QCOMPARE(rig.commands().contains(unmap), letGo);
}

// An invalid logo path emits nothing. An invalid background path emits the delivered background
// instead, and that fallback is also what the field shows when the key is absent.
void ConfiguracioTest::pictureFields()
{
    Rig rig;
    TfrmConfiguracio &console = rig.console();
    const QString fallback = rig.controller() + QStringLiteral("/fondos/fondo.bmp");
    QCOMPARE(console.options().FitFondo->text(), fallback); // no key: the delivered background
    QSignalSpy logos(&console.options(), &OptionsPage::logoChanged);
    QSignalSpy backgrounds(&console.options(), &OptionsPage::backgroundChanged);

    console.options().FitLogo->setText(rig.controller() + QStringLiteral("/none.png"));
    focusOut(console.options().FitLogo);
    // Long enough for a queued emission to arrive, so a count of 0 means that none was sent.
    QTest::qWait(30);
    QCOMPARE(logos.count(), 0);
    const QString logo = rig.controller() + QStringLiteral("/botons/botonsAplicacions/Aplicacions.bmp");
    QVERIFY(QFile::exists(logo));
    console.options().FitLogo->setText(logo);
    focusOut(console.options().FitLogo);
    WAIT_COMPARE(logos.count(), 1);
    QCOMPARE(logos.at(0).at(0).toString(), logo);

    console.options().FitFondo->setText(logo);
    // Called directly instead of through a focus event, so each call emits at once and the count
    // is 2 without waiting.
    console.options().FitFondoExit();
    console.options().FitFondo->setText(rig.controller() + QStringLiteral("/none.jpg"));
    console.options().FitFondoExit();
    QCOMPARE(backgrounds.count(), 2);
    QCOMPARE(backgrounds.at(0).at(0).toString(), logo);
    // The missing file gives the fallback path, not the typed one.
    QCOMPARE(backgrounds.at(1).at(0).toString(), fallback);
}

// Creates the QApplication the widgets need and runs every private slot in order of declaration.
QTEST_MAIN(ConfiguracioTest)
#include "tst_configuracio.moc"
