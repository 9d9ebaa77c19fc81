// A started terminal in FTP mode: the save and recover dialogs over the fleet's list on
// pyftpdlib, the console's start-up purge and its hand-edit buttons.

#include "admin/console/FtpPage.h"
#include "admin/console/SessionsPage.h"
#include "common/DateTime.h"
#include "platform/linux/CurlFtpEngine.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/GuardarSesion.h"
#include "sessions/RecuperarSesion.h"
#include "sessions/UsuarisList.h"
#include "support/FtpServers.h"
#include "tests/sessions/SessionsRig.h"

#include <QCheckBox>
#include <QLineEdit>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The session end ends every descendant of the kiosk not on its keep list, and the test's FTP
// server is one: this terminal sees no processes.
class NoProcesses final : public ProcessTable
{
public:
    // Each method answers as if nothing ran: no process is ever listed, terminate returns a
    // default Status without acting, and trimming does nothing.
    QList<ProcessInfo> snapshot() const override { return {}; }
    Status terminate(const ProcessInfo &) override { return {}; }
    void trimWorkingSet() override { }
};

// Builds a SessionsRig whose platform gets the curl FTP engine and the empty process table, then
// turns on FTP sessions in the rig's settings. The && chain stops at the first failed write and
// leaves ready false.
struct FtpRig : SessionsRig
{
    explicit FtpRig(const QString &server)
        : SessionsRig([](TestPlatform &test) {
            // The lambda is handed to the SessionsRig constructor, which uses it to fill the
            // platform's FTP and process slots.
            test.platform->ftp = std::make_unique<CurlFtpEngine>(CurlFtpSettings{3, {}, {}});
            test.platform->processes = std::make_unique<NoProcesses>();
        })
    {
        // A base rig that did not come up leaves page and shell null, so each test checks ready
        // before using them.
        if (!ready) {
            return;
        }
        IniFile ini = settings();
        // Letter B and digits 1234 name the company folder B1234, the folder startServer creates
        // on the server.
        ready = ini.writeBool(keys::settings, keys::ckGuardaSesionsFTP, true) &&
            ini.writeString(keys::settings, keys::txtServidorFTP, server) &&
            ini.writeString(keys::settings, keys::txtUsuariFTP, QStringLiteral("rw")) &&
            ini.writeString(keys::settings, keys::txtContrasenyaFTP, QStringLiteral("rw-secret")) &&
            ini.writeString(keys::settings, keys::nifLletra, QStringLiteral("B")) &&
            ini.writeString(keys::settings, keys::nifEmpresa, QStringLiteral("1234"));
        // page points into the terminal's configuration and is valid only while the rig lives.
        page = &terminal->configuracio()->sessions();
        shell = test->shell;
    }

    // Another terminal of the fleet.
    std::unique_ptr<FtpSessionStore> otherTerminal()
    {
        // Each call returns a new store from the rig's sessions. handEditAgainstAnotherTerminal
        // uses one to change the server's list outside the page's buttons.
        auto store = sessions->createListStore();
        return store;
    }

    SessionsPage *page = nullptr;
    RecordingShell *shell = nullptr;
};

// Starts pyftpdlib and logs its error on failure. It then creates the B1234 company folder under
// the server root, since a store whose folder is absent reports FolderMissing on open.
bool startServer(PyFtpServer &server)
{
    QString error;
    if (!server.start(&error)) {
        qWarning().noquote() << error;
        return false;
    }
    return QDir(server.root()).mkpath(QStringLiteral("B1234"));
}

} // namespace

class FtpSessionsTerminalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAndRecoverThroughTheDialogs()
    {
        // The server is declared before the rig, so it outlives the rig when both leave scope.
        PyFtpServer server;
        QVERIFY(startServer(server));
        FtpRig rig(server.server());
        QVERIFY(rig.ready);
        // 25 h 10 min goes on the clock; the save must write this as 25:10:00, hours past 24 kept.
        rig.giveCredit(25 * Hour + 10 * Minute);

        QString confirmation;
        answerBalloon(&confirmation);
        // The handler fills the dialog once it opens and queues the accept click with a zero
        // timer, so the click is handled by the running modal's event loop.
        whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *modal) {
            auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
            dialog->txtUsr_->setText(QStringLiteral("Ñu"));
            dialog->MskPsw->setText(QStringLiteral("secreto"));
            dialog->MskPsw1->setText(QStringLiteral("secreto"));
            QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
        });
        rig.sessions->openSaveDialog();
        // "secreto" has seven letters, so the confirmation shows exactly seven asterisks.
        QVERIFY(confirmation.contains(QStringLiteral("psw: *******")));
        QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
        QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("00:00:00"));
        QCOMPARE(rig.counter(keys::contasesionsobertes), 1);
        const QByteArray list = server.read("B1234/usuaris.ini");
        // The bytes are read as Latin-1, so the match holds only if the name's Ñ was written in
        // that encoding; the key keeps the case as typed.
        QVERIFY(QString::fromLatin1(list).contains(QStringLiteral("Ñu_3=25:10:00\r\nÑu_4=31/12/1899\r\n")));
        QVERIFY(!list.contains("secreto"));

        // The time comes back added to what is on the clock.
        rig.giveCredit(5 * Minute);
        QString taken;
        answerBalloon(&taken);
        whenModalNamed(QStringLiteral("frmRecuperarSesion"), [](QWidget *modal) {
            auto *dialog = static_cast<TfrmRecuperarSesion *>(modal);
            // The name is typed in a different case from the saved "Ñu"; the lookup ignores case.
            dialog->txtUsr->setText(QStringLiteral("ñU"));
            dialog->MskPsw->setText(QStringLiteral("secreto"));
            QTimer::singleShot(0, dialog->btnAceptar, &QPushButton::click);
        });
        rig.sessions->openRecoverDialog();
        QCOMPARE(taken, rig.text(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_3")));
        QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("25:15:00"));
        QCOMPARE(rig.bar->SesioOberta, -1);
        // No _1 key is left: the recovered entry was removed from the server's list.
        QVERIFY(!server.read("B1234/usuaris.ini").contains("_1="));
    }

    // A server that does not answer: the save shows the fixed text and the customer keeps the
    // time; the edit button opens no editor.
    void serverDown()
    {
        // A port with nothing listening on loopback, so every FTP connection fails.
        FtpRig rig(QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort()));
        QVERIFY(rig.ready);
        rig.giveCredit(30 * Minute);
        QString warning;
        // The callback runs when the warning balloon is answered. It queues a new watcher for the
        // save dialog, which stays open, and clicks Sortir so openSaveDialog returns.
        answerBalloon(&warning, [](QWidget *) {
            // The dialog stays open for another try; the customer leaves it.
            QTimer::singleShot(0, []() {
                whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *dialog) {
                    static_cast<TfrmGuardarSesion_ *>(dialog)->btnSortir->click();
                });
            });
        });
        whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *modal) {
            auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
            dialog->txtUsr_->setText(QStringLiteral("ana"));
            dialog->MskPsw->setText(QStringLiteral("pw"));
            dialog->MskPsw1->setText(QStringLiteral("pw"));
            QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
        });
        rig.sessions->openSaveDialog();
        QCOMPARE(warning, QStringLiteral("El Servidor FTP no responde"));
        // The failed save leaves the 30 minutes on the label and the clock timer running.
        QCOMPARE(rig.label(), QStringLiteral("00:30:00"));
        QVERIFY(rig.bar->TmHora->isActive());
        QCOMPARE(rig.bar->SesioOberta, -1);

        QString editWarning;
        answerBalloon(&editWarning);
        // With the server down the edit button warns and starts no editor, so the shell receives
        // no command.
        rig.page->btnEditarArchivoClick();
        QCOMPARE(editWarning, QStringLiteral("El Servidor FTP no responde"));
        QVERIFY(rig.shell->commands.isEmpty());
    }

    void handEditAgainstAnotherTerminal()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        FtpRig rig(server.server());
        QVERIFY(rig.ready);
        QVERIFY(server.write(
            "B1234/usuaris.ini", "[settings]\r\nana_1=ana\r\nana_2=pw\r\nana_3=01:00:00\r\nana_4=31/12/1899\r\n"));
        // The click downloads the list to the terminal's local usuaris.ini and runs one shell
        // command naming that path.
        rig.page->btnEditarArchivoClick();
        const QString local = rig.terminal->path(QStringLiteral("usuaris.ini"));
        QCOMPARE(rig.shell->commands.size(), 1);
        QVERIFY(rig.shell->commands.first().contains(local));
        QVERIFY(rig.writeFile(local, "[settings]\r\nana_1=ana\r\nana_2=pw\r\nana_3=02:00:00\r\nana_4=31/12/1899\r\n"));

        // A second store appends bob, so the server's list no longer matches the one this edit
        // started from.
        auto other = rig.otherTerminal();
        SavedSession bob;
        bob.user = QStringLiteral("bob");
        bob.password = QStringLiteral("pw");
        bob.remainingMsecs = Minute;
        bob.expiry = datetime::neverExpires();
        QVERIFY(other->save(bob, {}).ok());
        const QByteArray withBob = server.read("B1234/usuaris.ini");

        QString refused;
        answerBalloon(&refused);
        rig.page->btnSubirArchivoClick();
        QCOMPARE(refused, rig.text(QStringLiteral("MsgBox_MenuConfiguracio"), QStringLiteral("c_llistacanviada")));
        // The text must be non-empty, so the comparison above cannot pass with two empty strings.
        QVERIFY(!refused.isEmpty());
        // The refused upload leaves the server's list exactly as bob's save made it.
        QCOMPARE(server.read("B1234/usuaris.ini"), withBob);

        // A fresh edit starts from the list with bob and goes up.
        rig.page->btnEditarArchivoClick();
        QByteArray edited = withBob;
        edited.replace("ana_3=01:00:00", "ana_3=02:00:00");
        QVERIFY(rig.writeFile(local, edited));
        rig.page->btnSubirArchivoClick();
        // The second edit started from the list that includes bob, so the upload goes through and
        // the server holds the edited bytes.
        QCOMPARE(server.read("B1234/usuaris.ini"), edited);
    }

    // Ten seconds after the start the list loses its expired entries, then the counters go up.
    void startUpPurgeThenCounters()
    {
        PyFtpServer server;
        QVERIFY(startServer(server));
        // DocsArbanex/B1234 receives the counters upload that the last wait checks for.
        QVERIFY(QDir(server.root()).mkpath(QStringLiteral("DocsArbanex/B1234")));
        FtpRig rig(server.server());
        QVERIFY(rig.ready);
        const QDate today = rig.test->clock->today();
        // Builds one user's four keys: user, password pw, one hour and the given expiry date.
        const auto entry = [](const char *user, const QString &date) -> QByteArray {
            return QByteArray(user) + "_1=" + user + "\r\n" + user + "_2=pw\r\n" + user + "_3=01:00:00\r\n" + user +
                "_4=" + date.toLatin1() + "\r\n";
        };
        const QString format = QStringLiteral("dd/MM/yyyy");
        // old expired yesterday and must go; now expires today and must stay.
        QVERIFY(server.write("B1234/usuaris.ini",
            QByteArray("[settings]\r\n") + entry("old", today.addDays(-1).toString(format)) +
                entry("now", today.toString(format))));
        FtpPage &ftp = rig.terminal->configuracio()->ftp();
        // Counter checking is switched on with the same tax letter and digits as the rig's
        // settings.
        ftp.ckConsultaContadors->setChecked(true);
        ftp.txtNIFLletra->setText(QStringLiteral("B"));
        ftp.txtNIFEmpresa->setText(QStringLiteral("1234"));

        QVERIFY(rig.page->TmEsborraSesions->isActive());
        QVERIFY(rig.page->TmEsborraSesions->isSingleShot());
        QCOMPARE(rig.page->TmEsborraSesions->interval(), 10000);
        // The test calls the slot directly instead of waiting out the 10000 ms single shot.
        rig.page->TmEsborraSesionsTimer();
        // The purge runs in the background: it is still running right after the slot returns, so
        // the test polls until it ends or ProcessWaitMsecs passes.
        QVERIFY(rig.page->purgeRunning());
        const WaitOutcome purged = waitUntil(
            [&]() {
                return !rig.page->purgeRunning();
            },
            ProcessWaitMsecs);
        QVERIFY2(purged.done, qPrintable(purged.describe(ProcessWaitMsecs)));
        QCOMPARE(server.read("B1234/usuaris.ini"), QByteArray("[settings]\r\n") + entry("now", today.toString(format)));
        // The counters go up only after the purge, so their folder is polled separately.
        const WaitOutcome uploaded = waitUntil(
            [&]() {
                return !QDir(server.filePath("DocsArbanex/B1234")).isEmpty();
            },
            ProcessWaitMsecs);
        QVERIFY2(uploaded.done, qPrintable(uploaded.describe(ProcessWaitMsecs)));
    }
};

// QTEST_MAIN builds a full widget application, which the dialogs and balloons need.
QTEST_MAIN(FtpSessionsTerminalTest)
#include "tst_ftpsessionsterminal.moc"
