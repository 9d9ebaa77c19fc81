/*
 * Starts a Terminal over test doubles in a fresh folder and checks what start-up does. It covers
 * handing over to a signed release, restoring the remaining time over the upgraded databases, and
 * placing and labelling the bar. It also covers asking for the database folder, refusing an Access
 * file, staying out of service without a price, and keeping coins when the database cannot be
 * upgraded. Start-up and the path dialog show modal messages. whenModal or clickModalButton is
 * therefore armed before the call that opens them, so the test answers the message instead of
 * hanging on it. StartedTerminal bundles the folder, acceptor and bar for the coin cases.
 */
#include "admin/Configuracio.h"
#include "admin/RutaBD.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "data/Database.h"
#include "kiosk/AvisMode.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/LinuxShell.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// This is true only if the program exits normally with code 0 within 20 seconds.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Makes a release with the release tool: an installer script that leaves a marker and a data
// file, signed as `signedVersion` with a fresh key whose public half the terminal holds.
// `tamper` changes the data file after signing.
void prepareRelease(const TestFolder &folder, const QString &signedVersion, bool tamper)
{
    const QString tool = buildDir() + QStringLiteral("/tools/tavolin-release");
    const QString key = folder.filePath(QStringLiteral("keys/release.pem"));
    const QString release = folder.filePath(QStringLiteral("controller/ftp/ultimaversio"));
    // The installer only touches an "installed" marker outside the release, so the test can tell
    // whether it ran.
    QVERIFY(folder.write(QStringLiteral("source/setup"),
        QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(folder.filePath(QStringLiteral("installed"))).toUtf8()));
    QVERIFY(QFile::setPermissions(
        folder.filePath(QStringLiteral("source/setup")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(folder.write(QStringLiteral("source/data.txt"), "release data\n"));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("keys"))));
    // keygen takes the private key path, then the public key path inside the controller's ftp
    // folder.
    QVERIFY(run(tool, {QStringLiteral("keygen"), key, folder.filePath(QStringLiteral("controller/ftp/release.pub"))}));
    // The arguments to make are the key, the version to sign, the release folder, and the files it
    // packs.
    QVERIFY(run(tool,
        {QStringLiteral("make"), key, signedVersion, release, folder.filePath(QStringLiteral("source/setup")),
            folder.filePath(QStringLiteral("source/data.txt"))}));
    // A failing QVERIFY in this helper returns from the helper only; QTest has already marked the
    // test failed.
    if (tamper) {
        // Appending after signing leaves the release's signature no longer matching its data file.
        QFile f(release + QStringLiteral("/data.txt"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("altered\n");
    }
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releaseHandOver_data();
    void releaseHandOver();
    void startsWithUpgradedDatabasesAndRestoredTime();
    void barAtStart_data();
    void barAtStart();
    void databaseFolderWithOrWithoutSeparator();
    void missingDatabaseAsksForTheFolder();
    void databasePathDialog();
    void accessFileIsRefusedAtStart();
    void terminalWithoutPriceIsOutOfService_data();
    void terminalWithoutPriceIsOutOfService();
    void failedUpgradeKeepsCreditAndCoins_data();
    void failedUpgradeKeepsCreditAndCoins();
};

void StartupTest::releaseHandOver_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("installer"); // none, valid, tampered, another version, not executable
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<QString>("installedAfter");

    // With nothing offered, neither version file is written. An empty installedAfter skips the
    // verpc check.
    QTest::newRow("both missing") << QString() << QString() << "none" << false << "";
    QTest::newRow("same release") << "7"
                                  << "7"
                                  << "valid" << false << "7";
    QTest::newRow("newer, authentic") << "7"
                                      << "6"
                                      << "valid" << true << "7";
    // Versions are compared as strings, so "7" and "07" count as different and the release is
    // handed over.
    QTest::newRow("7 against 07 differ as text") << "7"
                                                 << "07"
                                                 << "valid" << true << "7";
    QTest::newRow("newer, installer missing") << "7"
                                              << "6"
                                              << "none" << false << "6";
    QTest::newRow("newer, a file altered after signing") << "7"
                                                         << "6"
                                                         << "tampered" << false << "6";
    QTest::newRow("newer, signed as another version") << "7"
                                                      << "6"
                                                      << "another version" << false << "6";
    // Authentic but it cannot run: the release is not recorded as installed.
    QTest::newRow("newer, installer does not start") << "7"
                                                     << "6"
                                                     << "not executable" << false << "6";
}

void StartupTest::releaseHandOver()
{
    QFETCH(QString, offered);
    QFETCH(QString, installed);
    QFETCH(QString, installer);
    QFETCH(bool, handedOver);
    QFETCH(QString, installedAfter);

    TestFolder folder;
    // ver.ini holds the offered version and configftp.ini the installed one; both are written only
    // when a version is offered.
    if (!offered.isEmpty()) {
        QVERIFY(folder.write(
            QStringLiteral("controller/ftp/ver.ini"), "[settings]\r\nverftp=" + offered.toUtf8() + "\r\n"));
        QVERIFY(folder.write(
            QStringLiteral("controller/ftp/configftp.ini"), "[settings]\r\nverpc=" + installed.toUtf8() + "\r\n"));
    }
    if (installer != QLatin1String("none")) {
        // Signing as 8 while 7 is offered makes the signed version disagree with the offer.
        prepareRelease(folder, installer == QLatin1String("another version") ? QStringLiteral("8") : offered,
            installer == QLatin1String("tampered"));
    }
    if (installer == QLatin1String("not executable")) {
        // Execute permission is removed after make, so the signature is still valid but the script
        // cannot start.
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("controller/ftp/ultimaversio/setup")),
            QFile::ReadOwner | QFile::WriteOwner));
    }
    QVERIFY(folder.write(QStringLiteral("controller/Opnova"), "#!/bin/sh\n"));
    TestPlatform test(folder);
    // LinuxShell really starts the installer script, so its marker can appear.
    test.platform->shell = std::make_unique<LinuxShell>();
    Terminal terminal(folder.controllerFolder(), *test.platform);

    QCOMPARE(terminal.handOverToUpdate(), handedOver);
    if (handedOver) {
        // The installer runs apart from the test, so the marker is awaited, not expected at once.
        WAIT_VERIFY(QFile::exists(folder.filePath(QStringLiteral("installed"))));
    } else {
        // This grace period gives an installer started by mistake time to leave its marker before
        // its absence is checked.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("installed"))));
    }
    if (!installedAfter.isEmpty()) {
        // verpc is advanced only by a successful handover; every refused case keeps 6.
        QCOMPARE(terminal.configFtp().readString(keys::settings, keys::verpc), installedAfter);
    }
}

void StartupTest::startsWithUpgradedDatabasesAndRestoredTime()
{
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"),
        "[settings]\r\ntempsRestant=00:05:30\r\ndura=30\r\nproteccio=1\r\n"));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    // Armed before start, because start shows a balloon for the missing acceptor device and waits
    // on it.
    clickModalButton(QStringLiteral("btnOk")); // the coin acceptor of this test has no device
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);

    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    QVERIFY(bar);
    bar->show();
    QCOMPARE(bar->lblTempsRestant->text(), QStringLiteral("00:05:30"));
    QCOMPARE(bar->btnInici->text(), QStringLiteral("Inicio"));
    // The interrupted customer's session goes on, and ends when its time runs out.
    QCOMPARE(bar->SesioOberta, -1);

    Database db;
    const Status opened = db.open(folder.filePath(QStringLiteral("controller/BD/data.mdb")));
    QVERIFY2(opened, qPrintable(opened.error()));
    // The database that start left behind must open and hold 100 rows in Botons.
    QCOMPARE(db.queryValue(QStringLiteral("SELECT COUNT(*) FROM Botons")).value().toInt(), 100);

    // The update account is rewritten at every start, readable by the kiosk user alone.
    const IniFile ftp = terminal.configFtp();
    QCOMPARE(ftp.readString(keys::settings, keys::usuari), QStringLiteral("actualizacion"));
    QCOMPARE(QFile::permissions(ftp.path()) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // The shell double records the commands it did not run; an xcopy one must be among them.
    QVERIFY(test.shell->skipped.join(QLatin1Char('\n')).contains(QStringLiteral("xcopy")));
    terminal.endProgram();
}

void StartupTest::barAtStart_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("docked");
    QTest::addColumn<QString>("caption");

    QTest::newRow("not locked down: off-screen") << QByteArray("proteccio=0\r\n") << false << "Inicio";
    QTest::newRow("locked down: docked") << QByteArray("proteccio=1\r\n") << true << "Inicio";
    QTest::newRow("English") << QByteArray("proteccio=1\r\nidioma=ang\r\n") << true << "Start";
    // A language with no file gives empty texts everywhere, including the button caption.
    QTest::newRow("unknown language: no texts") << QByteArray("proteccio=1\r\nidioma=xyz\r\n") << true << "";
}

void StartupTest::barAtStart()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, docked);
    QFETCH(QString, caption);

    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\n" + settings));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    QString balloon;
    // The balloon's text is kept so it can be compared with mp_8 once the bar exists.
    whenModal([&balloon](QWidget *modal) {
        if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            balloon = text->text();
        }
        modal->close();
    }); // the coin acceptor of this test has no device
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    bar->show();
    QCOMPARE(balloon, bar->message(QStringLiteral("mp_8")));
    QCOMPARE(bar->btnInici->text(), caption);
    // mp_13 is empty exactly when the caption is, so both come from the same language texts.
    QCOMPARE(bar->message(QStringLiteral("mp_13")).isEmpty(), caption.isEmpty());

    const QRect screen = QApplication::primaryScreen()->geometry();
    if (docked) {
        // For a 768-high screen the bottom row is 767, so y is 742 and the 26-row bar ends on the
        // last row.
        QCOMPARE(bar->geometry(), QRect(screen.left(), screen.bottom() - 25, screen.width(), 26));
    } else {
        // Out of sight at 1024 wide until the terminal is locked down.
        QCOMPARE(bar->geometry(), QRect(-2000, 695, 1024, 26));
    }
    // The background fills the bar and the clock panel sits at its right end.
    QCOMPARE(bar->imgBarraDeTaskes->geometry(), QRect(0, 0, bar->width(), 26));
    // On a 1024-wide bar the clock panel starts at 1024 - 164 = 860.
    QCOMPARE(bar->imgTemps->geometry(), QRect(bar->width() - 164, 0, 164, 26));
    // The clock labels move on a screen 800 or 1024 wide and keep their design places otherwise.
    const int timeLeft = screen.width() == 800 ? 560 : screen.width() == 1024 ? 800 : 804;
    const int hourLeft = screen.width() == 800 ? 740 : 980;
    QCOMPARE(bar->lblTempsRestant->x(), timeLeft);
    QCOMPARE(bar->lblHora->x(), hourLeft);
    terminal.endProgram();
}

void StartupTest::databaseFolderWithOrWithoutSeparator()
{
    // The ruta setting is tried both with and without a trailing slash; each run uses a fresh
    // folder.
    for (const char *suffix : {"", "/"}) {
        TestFolder folder;
        QVERIFY(installDeliveredFiles(folder));
        const QString ruta = folder.filePath(QStringLiteral("controller/BD")) + QLatin1String(suffix);
        QVERIFY(
            folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\nruta=" + ruta.toUtf8() + "\r\n"));
        TestPlatform test(folder);
        Terminal terminal(folder.controllerFolder(), *test.platform);
        clickModalButton(QStringLiteral("btnOk"));
        QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
        // Both forms end up as the same path with one trailing slash.
        QCOMPARE(terminal.menuPrincipal()->Ruta, folder.filePath(QStringLiteral("controller/BD/")));
        terminal.endProgram();
    }
}

void StartupTest::missingDatabaseAsksForTheFolder()
{
    TestFolder folder;
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    bool asked = false;
    whenModal([&asked](QWidget *modal) {
        // Only the database path dialog counts as being asked; any other modal leaves asked false.
        asked = qobject_cast<TfrmRutaBD *>(modal) != nullptr;
        modal->close();
    });
    // Nothing was installed, so there is no data.mdb and start stops with NoDatabase once the
    // dialog is closed.
    QCOMPARE(terminal.start(), Terminal::StartOutcome::NoDatabase);
    QVERIFY(asked);
    QVERIFY(terminal.isEnding());
    // A failed start leaves no configuration console.
    QVERIFY(!terminal.configuracio());
}

void StartupTest::databasePathDialog()
{
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    TfrmRutaBD dialog(terminal);
    dialog.show();
    // The dialog proposes the controller's BD folder when settings name none.
    QCOMPARE(dialog.txtRuta->text(), folder.filePath(QStringLiteral("controller/BD")));

    // A folder without data.mdb: the dialog stays open and nothing is written.
    dialog.txtRuta->setText(folder.path());
    // Armed first, because rejecting the folder shows a message modally inside btnAceptarClick.
    clickModalButton(QStringLiteral("btnOk"));
    dialog.btnAceptarClick();
    QVERIFY(dialog.isVisible());
    // A result of 0 means the dialog was neither accepted nor closed with a result.
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!terminal.settings().readRaw(keys::settings, keys::ruta));

    // A settings file that cannot be written: no "saved", the dialog stays open.
    const QString settingsPath = terminal.settings().path();
    QVERIFY(QDir().mkpath(settingsPath)); // a folder where the file goes: every write fails, even as root
    QString shown;
    whenModal([&shown](QWidget *modal) {
        if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            shown = text->text();
        }
        clickModalButton(QStringLiteral("btnOk"));
    });
    dialog.txtRuta->setText(folder.filePath(QStringLiteral("controller/BD")));
    dialog.btnAceptarClick();
    QCOMPARE(shown, terminal.languageText(QStringLiteral("MsgBox_RutaBD"), QStringLiteral("rb_3")));
    QVERIFY(!shown.isEmpty());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    // Removing the folder lets the final attempt write the settings file.
    QVERIFY(QDir(settingsPath).removeRecursively());

    clickModalButton(QStringLiteral("btnOk"));
    dialog.btnAceptarClick();
    // With data.mdb present and the file writable, the dialog accepts and stores the folder under
    // ruta.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(
        terminal.settings().readString(keys::settings, keys::ruta), folder.filePath(QStringLiteral("controller/BD")));
}

void StartupTest::accessFileIsRefusedAtStart()
{
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    // 2048 zero bytes with "Standard Jet DB" at offset 4 carry the signature of an Access database
    // file.
    QByteArray jet(2048, '\0');
    jet.replace(4, 15, "Standard Jet DB");
    QVERIFY(folder.write(QStringLiteral("controller/BD/data.mdb"), jet));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    QString shown;
    whenModal([&shown](QWidget *modal) {
        if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            shown = text->text();
        }
        clickModalButton(QStringLiteral("btnOk"));
        modal->close();
    });
    // The refused file does not stop start-up; the terminal still runs, after its own message.
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    // The file's own message, not the generic start-up failure.
    QCOMPARE(shown, terminal.languageText(QStringLiteral("MsgBox_MenuPrincipal"), QStringLiteral("mp_14")));
    QVERIFY(!shown.isEmpty());
    terminal.endProgram();
}

void StartupTest::terminalWithoutPriceIsOutOfService_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no file
    QTest::addColumn<bool>("outOfService");
    QTest::newRow("no settings file") << QByteArray() << true;
    // The 16-byte pattern, NULs included, repeated 64 times makes a 1024-byte file that is not a
    // valid ini.
    QTest::newRow("binary settings file")
        << QByteArray("\x01\xff\x80\x00\x7f binary \xfe\x02", 16).repeated(64) << true;
    QTest::newRow("no price") << QByteArray("[settings]\r\nproteccio=1\r\n") << true;
    QTest::newRow("letters") << QByteArray("[settings]\r\ndura=treinta\r\n") << true;
    QTest::newRow("zero") << QByteArray("[settings]\r\ndura=0\r\n") << true;
    QTest::newRow("below zero") << QByteArray("[settings]\r\ndura=-30\r\n") << true;
    // The comma is the decimal separator, so "7,5" is a positive price.
    QTest::newRow("a price") << QByteArray("[settings]\r\ndura=7,5\r\n") << false;
}

void StartupTest::terminalWithoutPriceIsOutOfService()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, outOfService);

    // ignoreMessage also makes the test fail if this warning is never printed.
    if (outOfService) {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("out of service: the terminal has no price")));
    }
    StartedTerminal rig(settings);
    QVERIFY(rig.ready);
    QCOMPARE(rig.terminal->avisMode()->isVisible(), outOfService);
    if (!outOfService) {
        return;
    }
    // The notice takes no money; once the operator sets a price it goes, and coins buy time.
    QVERIFY(rig.send("A0101B"));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
    // At 30 minutes per unit, the coin credited as 0,1 in the last test buys 3 minutes.
    rig.bar->setMinutesPerUnit(Money::fromUnits(30));
    QVERIFY(!rig.terminal->avisMode()->isVisible());
    QVERIFY(rig.send("A0101B"));
    rig.tick();
    QCOMPARE(rig.label(), QStringLiteral("00:03:00"));
}

void StartupTest::failedUpgradeKeepsCreditAndCoins_data()
{
    QTest::addColumn<QByteArray>("database");
    // The 21-character text repeated 400 times gives 8400 bytes of garbage.
    QTest::newRow("garbage") << QByteArray("not a database at all").repeated(400);
    QFile delivered(buildDir() + QStringLiteral("/dist/BD/data.mdb"));
    QVERIFY(delivered.open(QIODevice::ReadOnly));
    // The first 3000 bytes of the delivered database start like the real file but are cut short.
    QTest::newRow("truncated") << delivered.read(3000);
    QTest::newRow("empty") << QByteArray();
}

void StartupTest::failedUpgradeKeepsCreditAndCoins()
{
    QFETCH(QByteArray, database);

    StartedTerminal::Options options;
    options.settings = "[settings]\r\ndura=30\r\nproteccio=1\r\ntempsRestant=00:05:30\r\n";
    // start is held back so the database can be replaced before the terminal opens it.
    options.start = false;
    StartedTerminal rig(options);
    QVERIFY(rig.prepared);
    QVERIFY(rig.folder.write(QStringLiteral("controller/BD/data.mdb"), database));

    // While the operator reads the start-up error, a customer inserts a coin.
    QString shown;
    bool recorded = false;
    whenModal([&](QWidget *modal) {
        if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            shown = text->text();
        }
        // The settings file is read from disk here, apart from the terminal's own copy.
        const IniFile settings(keys::infoTavolinPath(rig.folder.controllerFolder()));
        // The coin is sent while the error is still shown. recorded is true only once its pending
        // entry reaches the file.
        recorded = rig.acceptor.write("A0101B") &&
            waitUntil(
                [&]() {
                    return settings.readRaw(keys::settings, keys::monederPendents).has_value();
                },
                ProcessWaitMsecs)
                .done;
        // The menus that read the same database report it in turn.
        clickEveryModalButton(QStringLiteral("btnOk"));
        modal->close();
    });
    QVERIFY(rig.start());
    QCOMPARE(shown, rig.bar->message(QStringLiteral("mp_8")));
    QVERIFY(recorded);
    // SesioOberta being -1 shows the restored session is open despite the failed upgrade.
    QCOMPARE(rig.bar->SesioOberta, -1);

    // A tick credits the coin (perhaps already under the menus' messages) on top of the
    // restored time.
    rig.tick();
    // 5:30 restored plus 3:00 bought is 8:30, and the tick counts one second down, giving 8:29.
    QCOMPARE(rig.label(), QStringLiteral("00:08:29"));
    QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:08:29"));
    // imptotal holds only the coin's 0,1; the restored time added no money.
    QCOMPARE(rig.setting(keys::imptotal), QStringLiteral("0,1"));
}

// QTEST_MAIN creates a QApplication because the tests show widgets and modal dialogs.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
