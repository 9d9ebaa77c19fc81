// A started terminal whose platform file names a PostgreSQL database for the saved sessions: the
// real dialogs and the console's sessions page over a private server.

#include "admin/console/SessionsPage.h"
#include "sessions/GuardarSesion.h"
#include "sessions/RecuperarSesion.h"
#include "sessions/SessionRules.h"
#include "support/PgServer.h"
#include "tests/sessions/SessionsRig.h"

#include <QLineEdit>
#include <QTableWidget>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// The session end ends every descendant of the kiosk not on its keep list, and the test's
// database server is one: this terminal sees no processes.
class NoProcesses final : public ProcessTable
{
public:
    // An empty snapshot leaves the session end nothing to weigh against its keep list, so the
    // private database server started by this test keeps running through the save.
    QList<ProcessInfo> snapshot() const override { return {}; }
    Status terminate(const ProcessInfo &) override { return {}; }
    void trimWorkingSet() override { }
};

} // namespace

// Holds the one PgServer for the whole run; initTestCase starts it and creates the kiosk database
// before the test slot runs, and a failure there is reported with the server's own error text.
class PgSessionsTerminalTest : public QObject
{
    Q_OBJECT

    PgServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(m_server.psql(QStringLiteral("CREATE DATABASE kiosk")));
    }

    void dialogsAndConsoleOverTheDatabase()
    {
        // The callback changes the TestPlatform before the terminal starts, so the terminal gets
        // the empty process table for its whole life.
        SessionsRig rig([](TestPlatform &test) {
            test.platform->processes = std::make_unique<NoProcesses>();
        });
        QVERIFY(rig.ready);
        // Writing the sessions database and passfile keys into the terminal's platform file is
        // enough to switch the sessions component into database mode, as the following check
        // expects.
        IniFile platform(rig.terminal->platform().config.filePath());
        QVERIFY(platform.writeString("sessions", "database", m_server.connection("kiosk")));
        QVERIFY(platform.writeString("sessions", "passfile", m_server.passFile()));
        QVERIFY(rig.sessions->databaseMode());
        QVERIFY(rig.writeFile(rig.working + QStringLiteral("/letter.txt"), "dear"));
        // 90 minutes is 5400 seconds, the temps_s value the database row is expected to hold.
        rig.giveCredit(90 * Minute);

        QString confirmation;
        answerBalloon(&confirmation);
        // The click is queued with a zero timer so that it runs inside the dialog's own modal loop
        // once the dialog is showing.
        whenModalNamed(QStringLiteral("frmGuardarSesion_"), [](QWidget *modal) {
            auto *dialog = static_cast<TfrmGuardarSesion_ *>(modal);
            dialog->txtUsr_->setText(QStringLiteral("Ñu"));
            dialog->MskPsw->setText(QStringLiteral("secreto"));
            dialog->MskPsw1->setText(QStringLiteral("secreto"));
            QTimer::singleShot(0, dialog->btnAcceptar, &QPushButton::click);
        });
        rig.sessions->openSaveDialog();
        // The seven asterisks match the seven characters of the password, which does not itself
        // appear.
        QVERIFY(confirmation.contains(QStringLiteral("psw: *******")));
        // The clock reads zero because the whole credit went into the saved session.
        QCOMPARE(rig.label(), QStringLiteral("00:00:00"));
        QByteArray row;
        QVERIFY(
            m_server.psql(QStringLiteral("SELECT usr || ' ' || temps_s || ' ' || psw FROM usuaris"), "kiosk", &row));
        // The row holds the name as typed, the seconds, then the stored password, with no plain
        // text.
        QVERIFY(row.startsWith(QStringLiteral("Ñu 5400 ").toUtf8()));
        QVERIFY(!row.contains("secreto"));
        // The prefix length is taken in UTF-8 bytes, because Ñ is two bytes in the row, so the mid
        // call cuts exactly at the start of the stored password.
        QVERIFY(sessions::passwordMatches("secreto", QString::fromUtf8(row.mid(QByteArray("Ñu 5400 ").size()))));
        QVERIFY(QFile::exists(sessions::sessionFolder(rig.sessionsFolder, QStringLiteral("Ñu")) + "/letter.txt"));

        // The console lists the server's sessions.
        SessionsPage &page = rig.terminal->configuracio()->sessions();
        page.refresh();
        QCOMPARE(page.DBGAdministraSesion->rowCount(), 1);
        // Column 1 shows the 5400 seconds as 01:30:00.
        QCOMPARE(page.DBGAdministraSesion->item(0, 1)->text(), QStringLiteral("01:30:00"));

        QString taken;
        answerBalloon(&taken);
        whenModalNamed(QStringLiteral("frmRecuperarSesion"), [](QWidget *modal) {
            auto *dialog = static_cast<TfrmRecuperarSesion *>(modal);
            // Typed in the other case, the name still finds the row saved as Ñu.
            dialog->txtUsr->setText(QStringLiteral("ñU"));
            dialog->MskPsw->setText(QStringLiteral("secreto"));
            QTimer::singleShot(0, dialog->btnAceptar, &QPushButton::click);
        });
        rig.sessions->openRecoverDialog();
        QCOMPARE(taken, rig.text(QStringLiteral("MsgBox_RecueprarSesion"), QStringLiteral("rs_3")));
        QCOMPARE(rig.setting(keys::tempsRestant), QStringLiteral("01:30:00"));
        QVERIFY(QFile::exists(rig.working + QStringLiteral("/letter.txt")));
        QVERIFY(m_server.psql(QStringLiteral("SELECT count(*) FROM usuaris"), "kiosk", &row));
        // The recovered session's row is deleted from the server, and its 90 minutes and its file
        // are back on the terminal.
        QCOMPARE(row, QByteArray("0"));
    }
};

// Runs under a full QApplication because the test drives real dialogs and the console page.
QTEST_MAIN(PgSessionsTerminalTest)
#include "tst_pgsessionsterminal.moc"
