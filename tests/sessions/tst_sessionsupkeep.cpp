// The console's upkeep of the saved-sessions store: reaching it (share, updater, purge) and the
// sessions page with its edit and delete, on a started terminal.

#include "admin/console/SessionsPage.h"
#include "kiosk/Asistent.h"
#include "sessions/EditarUsuaris.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionUpkeep.h"
#include "tests/sessions/SessionsRig.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Records the share mappings instead of running a command.
class RecordingSystem final : public System
{
public:
    // Fixed answers for the terminal's identity and version; restart and unmapping report a
    // default Status and do nothing.
    QString computerName() const override { return QStringLiteral("terminal"); }
    QString userName() const override { return QStringLiteral("kiosk"); }
    OsVersionInfo versionInfo() const override { return {}; }
    Status restart() override { return {}; }
    // Records the mount point and share in call order and returns a default Status, so the mapping
    // never touches the host.
    Status mapShare(const QString &mountPoint, const QString &share) override
    {
        mapped.append(QStringList{mountPoint, share});
        return {};
    }
    Status unmapShare(const QString &) override { return {}; }
    // One entry per mapShare call, each a two-item list of mount point then share;
    // reachingTheStore expects exactly one.
    QList<QStringList> mapped;
};

// SessionsRig with the RecordingSystem installed through the base constructor's callback, which
// runs before the terminal starts, so the console sees the recording system from its first call.
struct UpkeepRig : SessionsRig
{
    UpkeepRig()
        : SessionsRig([](TestPlatform &test) {
            test.platform->system = std::make_unique<RecordingSystem>();
        })
    {
        // When the base rig failed to start, both pointers stay null; every test checks ready
        // before it uses them.
        if (ready) {
            // The static_cast holds because the constructor's callback installed a RecordingSystem
            // as the platform's system.
            system = static_cast<RecordingSystem *>(test->platform->system.get());
            page = &terminal->configuracio()->sessions();
        }
    }

    // Writes one session straight into the folder store, not through the console: a staging folder
    // is created first and the session is saved into it. Returns false if either step fails.
    bool save(const QString &user, qint64 msecs, const QDate &expiry)
    {
        LocalSessionStore store(sessionsFolder);
        SavedSession session;
        session.user = user;
        session.password = QStringLiteral("plain");
        session.remainingMsecs = msecs;
        session.expiry = expiry;
        const Result<QString> staging = store.createStagingFolder();
        return staging && store.save(session, staging.value()).ok();
    }

    // The text of the first three cells of row r: user, remaining time and expiry. The page must
    // already have filled that row.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 3; ++c) {
            cells.append(page->DBGAdministraSesion->item(r, c)->text());
        }
        return cells;
    }

    RecordingSystem *system = nullptr;
    SessionsPage *page = nullptr;
};

} // namespace

class SessionsUpkeepTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reachingTheStore();
    void sessionsPage();
    void editing_data();
    void editing();
    void deleting();
    void pageErrorsAndFtpMode();
};

// The timer's ticks map the share while the store file is missing; once it is found they start the
// updater and purge expired sessions. The session expiring today survives, so only the one dated
// yesterday counts as expired.
void SessionsUpkeepTest::reachingTheStore()
{
    UpkeepRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.page->TmConectaBDSesions->isActive());
    QCOMPARE(rig.page->TmConectaBDSesions->interval(), 10000);
    const QDate today = rig.test->clock->today();
    QVERIFY(rig.save(QStringLiteral("today"), Hour, today));
    QVERIFY(rig.save(QStringLiteral("old"), Hour, today.addDays(-1)));
    QVERIFY(rig.save(QStringLiteral("never"), Hour, storage::neverExpires()));
    QVERIFY(rig.settings().writeInteger(keys::settings, keys::contasesionsobertes, 3));
    QVERIFY(rig.settings().writeString(keys::settings, keys::RutaXarxa, QStringLiteral("//server/sesiones")));

    // The store is away: the share is mapped and the timer tries again.
    const QString store = rig.sessionsFolder + QStringLiteral("dataSesions.mdb");
    // Renaming dataSesions.mdb makes the store unreachable without losing the saved sessions.
    QVERIFY(QFile::rename(store, store + QStringLiteral(".away")));
    rig.page->TmConectaBDSesionsTimer();
    // The mount point is compared in cleaned form: sessionsFolder ends in a separator, since the
    // file name is appended to it directly, and cleanPath drops that separator.
    QCOMPARE(rig.system->mapped,
        (QList<QStringList>{{QDir::cleanPath(rig.sessionsFolder), QStringLiteral("//server/sesiones")}}));
    QVERIFY(rig.page->TmConectaBDSesions->isActive());
    // While the store is away, the updater is not launched.
    QVERIFY(rig.test->shell->started.isEmpty());

    // Found: the updater starts once, the expired session goes with its folder, the tries end.
    QVERIFY(QFile::rename(store + QStringLiteral(".away"), store));
    rig.page->TmConectaBDSesionsTimer();
    QVERIFY(!rig.page->TmConectaBDSesions->isActive());
    // The updater command is started exactly once, from the controller's ftp folder.
    QCOMPARE(rig.test->shell->started,
        QList<QStringList>{QStringList{rig.folder.controllerFolder() + QStringLiteral("/ftp/fetchvane")}});
    // The sessions dated today and never remain; only the one from yesterday was purged.
    QCOMPARE(rig.stored().size(), 2);
    QVERIFY(!QFileInfo::exists(sessions::sessionFolder(rig.sessionsFolder, QStringLiteral("old"))));
    QVERIFY(QFileInfo::exists(sessions::sessionFolder(rig.sessionsFolder, QStringLiteral("today"))));
    // The open-sessions counter goes from 3 to 2 for the one purged session.
    QCOMPARE(rig.counter(keys::contasesionsobertes), 2);
}

// Choosing the Sessions page in the menu fills the grid and hides the upload button outside FTP
// mode. Times are not wrapped at 24 hours: 25 h 10 min shows as 25:10:00. Dates show day first: 4
// March 2027 shows as 04/03/2027.
void SessionsUpkeepTest::sessionsPage()
{
    UpkeepRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.save(QStringLiteral("ana"), 25 * Hour + 10 * Minute, storage::neverExpires()));
    QVERIFY(rig.save(QStringLiteral("Bob"), 45 * Minute, QDate(2027, 3, 4)));
    rig.terminal->configuracio()->ArbreMenuChanging(int(ConsolePageId::Sessions));
    QVERIFY(rig.page->DBGAdministraSesion->isVisibleTo(rig.page));
    QVERIFY(!rig.page->btnSubirArchivo->isVisibleTo(rig.page));
    QCOMPARE(rig.page->DBGAdministraSesion->rowCount(), 2);
    const QString never = rig.text(QStringLiteral("configuracio"), QStringLiteral("indefinido"));
    // Here the translation equals its key, so row 0 also pins the literal text.
    QCOMPARE(never, QStringLiteral("indefinido"));
    QCOMPARE(rig.row(0), (QStringList{QStringLiteral("ana"), QStringLiteral("25:10:00"), never}));
    QCOMPARE(
        rig.row(1), (QStringList{QStringLiteral("Bob"), QStringLiteral("00:45:00"), QStringLiteral("04/03/2027")}));
    QCOMPARE(rig.page->DBGAdministraSesion->horizontalHeaderItem(2)->text(),
        rig.text(QStringLiteral("configuracio"), QStringLiteral("DBGAdministraSesion.Columns[2].Title.caption")));
}

// A valid time is stored as typed, even past 99 hours. A minute value of 61 is refused with
// warning c_20, and the original 02:00:00 is kept.
void SessionsUpkeepTest::editing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("refused");
    QTest::newRow("to 00:45:00") << QStringLiteral("00:45:00") << QStringLiteral("00:45:00") << false;
    QTest::newRow("to more than a day") << QStringLiteral("101:00:00") << QStringLiteral("101:00:00") << false;
    QTest::newRow("not a time") << QStringLiteral("00:61:00") << QStringLiteral("02:00:00") << true;
}

// The modal handler is registered before the click because the edit dialog blocks inside
// btnEditarUsuarisClick. The balloon is answered only in the refused case, so warning stays empty
// otherwise.
void SessionsUpkeepTest::editing()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    UpkeepRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.save(QStringLiteral("ana"), 2 * Hour, storage::neverExpires()));
    rig.page->refresh();

    QString shownTime;
    QDate shownDate;
    whenModalNamed(QStringLiteral("frmEditarUsuaris"), [&](QWidget *modal) {
        auto *dialog = static_cast<TfrmEditarUsuaris *>(modal);
        shownTime = dialog->txtTempsRestant->text();
        shownDate = dialog->CaldataCaducA->date();
        dialog->txtTempsRestant->clear();
        QTest::keyClicks(dialog->txtTempsRestant, typed);
        dialog->btnAceptar->click();
    });
    QString warning;
    if (refused) {
        answerBalloon(&warning);
    }
    rig.page->btnEditarUsuarisClick();

    QCOMPARE(shownTime, QStringLiteral("02:00:00"));
    // Untouched, the never date stays never.
    QCOMPARE(shownDate, storage::neverExpires());
    // The edit reaches the store itself, not just the dialog.
    QCOMPARE(rig.stored().first().remainingText, stored);
    QVERIFY(storage::isNeverExpires(rig.stored().first().expiry));
    QCOMPARE(
        warning, refused ? rig.text(QStringLiteral("MsgBox_MenuConfiguracio"), QStringLiteral("c_20")) : QString());
    // The grid is refreshed after the edit and shows the stored value.
    QCOMPARE(rig.row(0).at(1), stored);
}

// Answering No keeps the session. Answering Yes to question c_21 removes the record and its
// folder, lowers the counter from 1 to 0, and empties the grid.
void SessionsUpkeepTest::deleting()
{
    UpkeepRig rig;
    QVERIFY(rig.ready);
    QVERIFY(rig.save(QStringLiteral("ana"), Hour, storage::neverExpires()));
    QVERIFY(rig.settings().writeInteger(keys::settings, keys::contasesionsobertes, 1));
    rig.page->refresh();
    const QString folder = sessions::sessionFolder(rig.sessionsFolder, QStringLiteral("ana"));
    QVERIFY(QFileInfo(folder).isDir());

    // The button press is queued before the click because the confirmation blocks the delete call.
    clickModalButton(QStringLiteral("btnNo"));
    rig.page->btnEliminaUsuarisClick();
    QCOMPARE(rig.stored().size(), 1);

    QString question;
    whenModalNamed(QStringLiteral("Asistent"), [&](QWidget *balloon) {
        question = balloonText(balloon);
        balloon->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    rig.page->btnEliminaUsuarisClick();
    QCOMPARE(question, rig.text(QStringLiteral("MsgBox_MenuConfiguracio"), QStringLiteral("c_21")));
    QVERIFY(rig.stored().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(rig.counter(keys::contasesionsobertes), 0);
    QCOMPARE(rig.page->DBGAdministraSesion->rowCount(), 0);
}

// With the store file gone, refresh reports error c_5. In FTP mode the grid and edit button give
// way to the upload and file-edit buttons.
void SessionsUpkeepTest::pageErrorsAndFtpMode()
{
    UpkeepRig rig;
    QVERIFY(rig.ready);
    QVERIFY(QFile::remove(rig.sessionsFolder + QStringLiteral("dataSesions.mdb")));
    QString error;
    answerBalloon(&error);
    rig.page->refresh();
    QCOMPARE(error, rig.text(QStringLiteral("MsgBox_MenuConfiguracio"), QStringLiteral("c_5")));

    // The mode is read again on each refresh, so no restart is needed.
    QVERIFY(rig.settings().writeBool(keys::settings, keys::ckGuardaSesionsFTP, true));
    rig.page->refresh();
    QVERIFY(!rig.page->DBGAdministraSesion->isVisibleTo(rig.page));
    QVERIFY(!rig.page->btnEditarUsuaris->isVisibleTo(rig.page));
    QVERIFY(rig.page->btnSubirArchivo->isVisibleTo(rig.page));
    QVERIFY(rig.page->btnEditarArchivo->isVisibleTo(rig.page));
}

QTEST_MAIN(SessionsUpkeepTest)
#include "tst_sessionsupkeep.moc"
