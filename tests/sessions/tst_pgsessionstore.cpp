// Saved sessions on a private PostgreSQL server (Unix socket, password from a 0600 file): the
// schema, the rules done by the server, a server that stops in the middle of a save, and
// terminals as processes of their own.

#include "common/DateTime.h"
#include "platform/linux/PgSessionStore.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionTransactions.h"
#include "support/PgServer.h"
#include "tests/sessions/IniKiosk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// One minute in milliseconds, the unit of remainingMsecs and of the kiosk clock.
constexpr qint64 Minute = 60'000;

// A helper program beside the test binary, run as a separate process so that it acts as another
// terminal using the same database.
QString mover()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/store_mover");
}

// Builds a SavedSession from only the four fields these tests care about.
SavedSession session(const QString &user, const QString &password, qint64 msecs, const QDate &expiry)
{
    SavedSession s;
    s.user = user;
    s.password = password;
    s.remainingMsecs = msecs;
    s.expiry = expiry;
    return s;
}

} // namespace

// Each test works in its own database from freshDatabase, so saved rows never carry over between
// tests; m_local holds the session folders, pass-file copies and kiosk files.
class TestPgSessionStore : public QObject
{
    Q_OBJECT

    PgServer m_server;
    QTemporaryDir m_local;
    int m_databases = 0;

    // A fresh, empty database for one test.
    QString freshDatabase()
    {
        // Names run t1, t2 and so on; an empty name signals that CREATE DATABASE failed.
        const QString name = QStringLiteral("t%1").arg(++m_databases);
        return m_server.psql(QStringLiteral("CREATE DATABASE ") + name) ? name : QString();
    }

    // Builds connection settings for one database, with the server's pass file and a five-second
    // timeout, so a stopped server fails quickly.
    PgSessionStore::Settings settings(const QString &database, const QString &folder = {}) const
    {
        PgSessionStore::Settings s;
        s.connection = m_server.connection(database);
        s.passFile = m_server.passFile();
        s.sessionsFolder = folder;
        s.timeoutSecs = 5;
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void schemaIsMadeOnceAndLeftAlone()
    {
        const QString db = freshDatabase();
        QVERIFY(!db.isEmpty());
        // The first store to open an empty database creates the schema.
        PgSessionStore first(settings(db));
        QVERIFY(first.open().ok());
        QCOMPARE(first.schemaVersion(), PgSessionStore::SchemaVersion);
        QVERIFY(first.save(session("ana", "h", Minute, datetime::neverExpires()), {}).ok());
        PgSessionStore second(settings(db));
        QVERIFY(second.open().ok());
        QCOMPARE(second.schemaVersion(), PgSessionStore::SchemaVersion);
        QByteArray out;
        // A single row in tavolin_schema shows that the second open left the existing schema
        // alone.
        QVERIFY(m_server.psql("SELECT count(*) FROM tavolin_schema", db, &out));
        QCOMPARE(out, QByteArray("1"));
        // The second store sees the row the first one saved.
        QCOMPARE(second.list().value().size(), 1);
    }

    void secretsStayOutOfTheSettings()
    {
        const QString db = freshDatabase();
        PgSessionStore::Settings withPassword = settings(db);
        // A password written in the connection string is refused rather than used.
        withPassword.connection += QStringLiteral(" password=pg-test-secret");
        QCOMPARE(PgSessionStore(withPassword).open().error, StoreError::Unreachable);
        const QString open = m_local.filePath("openpass");
        QVERIFY(QFile::copy(m_server.passFile(), open));
        // Adding read permission for others breaks the 0600 rule, so the store refuses this pass
        // file even though its contents are correct.
        QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        PgSessionStore::Settings readable = settings(db);
        readable.passFile = open;
        QCOMPARE(PgSessionStore(readable).open().error, StoreError::Unreachable);
        PgSessionStore::Settings none = settings(db);
        none.passFile = m_local.filePath("missing");
        QCOMPARE(PgSessionStore(none).open().error, StoreError::Unreachable);
    }

    void theServerKeepsTheRules()
    {
        const QString db = freshDatabase();
        // The trailing slash is part of the folder path handed to the store.
        const QString folder = m_local.filePath(QStringLiteral("sessions/"));
        QVERIFY(QDir().mkpath(folder));
        PgSessionStore store(settings(db, folder));
        QVERIFY(store.open().ok());

        const QString hash = sessions::storedPassword("secret");
        // The store makes the staging folder; a file put there is moved into the session's folder
        // when the save succeeds.
        const Result<QString> staging = store.createStagingFolder();
        QVERIFY(staging && !staging.value().isEmpty());
        QFile kept(staging.value() + "/kept.txt");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        QVERIFY(
            store.save(session("ANA", hash, 25 * 60 * Minute + 10 * Minute, QDate(2026, 2, 14)), staging.value()).ok());
        QVERIFY(QFile::exists(sessions::sessionFolder(folder, "ANA") + "/kept.txt"));
        // Names are unique regardless of case, for ASCII and for Ñ/ñ alike, and the server returns
        // NameTaken.
        QCOMPARE(store.save(session("ana", hash, Minute, QDate(2026, 2, 14)), {}).error, StoreError::NameTaken);
        QVERIFY(store.save(session("Ñu", hash, Minute, datetime::neverExpires()), {}).ok());
        QCOMPARE(store.save(session("ñu", hash, Minute, datetime::neverExpires()), {}).error, StoreError::NameTaken);
        QByteArray stored;
        QVERIFY(m_server.psql("SELECT psw FROM usuaris WHERE usr = 'ANA'", db, &stored));
        // Only a prefix of the hash is compared, and the plain password must not appear in the
        // column.
        QVERIFY(stored.startsWith(hash.left(10).toLatin1()) && !stored.contains("secret"));

        // A lookup in any case returns the name as first saved.
        const auto found = store.find("ñU");
        QVERIFY(found && found.value().size() == 1);
        QCOMPARE(found.value().first().user, QStringLiteral("Ñu"));
        const SavedSession ana = store.find("ana").value().first();
        QCOMPARE(ana.remainingMsecs, 25 * 60 * Minute + 10 * Minute);
        QCOMPARE(ana.expiry, QDate(2026, 2, 14));
        // Surrounding spaces are ignored when the password is checked.
        QVERIFY(sessions::passwordMatches(" secret ", ana.password));

        // A session changed since it was read is not taken; a taken one is gone for everyone.
        QVERIFY(store.update("ANA", 45 * Minute, QDate(2026, 3, 1)).ok());
        // The claim is prepared from the row read before the update, so the store sees that the
        // row changed and answers Gone.
        const SessionClaim claim = store.prepareClaim(ana);
        QCOMPARE(store.claim(ana, claim).error, StoreError::Gone);
        const SavedSession edited = store.find("ana").value().first();
        // A claim against the freshly read row succeeds and moves the session's files into the
        // claim's folder.
        QVERIFY(store.claim(edited, claim).ok());
        QVERIFY(QFile::exists(claim.folder + "/kept.txt"));
        QVERIFY(store.claimCommitted(edited, claim).value());
        // Once taken, the row cannot be claimed again, even with a new claim.
        QCOMPARE(store.claim(edited, store.prepareClaim(edited)).error, StoreError::Gone);
        // Called last, after the checks on the claim's folder.
        store.finishClaim(claim);

        // The purge by date on the server: yesterday goes, today and never stay.
        const QDate today(2026, 1, 12);
        QVERIFY(store.save(session("old", hash, Minute, today.addDays(-1)), {}).ok());
        QVERIFY(store.save(session("now", hash, Minute, today), {}).ok());
        // Only the session that expired yesterday is purged; today's and never-expiring ones stay,
        // and ANA was already claimed, so now and Ñu remain.
        QCOMPARE(store.purge(today).value(), 1);
        QStringList left;
        const auto listed = store.list();
        QVERIFY(listed);
        for (const SavedSession &s : listed.value()) {
            left.append(s.user);
        }
        QCOMPARE(left, (QStringList{"now", "Ñu"}));
        // remove reports how many rows it deleted: one the first time, none the second.
        QCOMPARE(store.remove("now").value(), 1);
        QCOMPARE(store.remove("now").value(), 0);
    }

    // The server goes away between the insert and the commit: nothing is saved and the customer
    // keeps the time; once it is back the same store saves without being made again.
    void serverStoppedInTheMiddleOfASave()
    {
        const QString db = freshDatabase();
        PgSessionStore store(settings(db));
        QVERIFY(store.open().ok());
        test::IniKiosk kiosk(m_local.filePath("stop/infoTavolin.ini"));
        QDir().mkpath(m_local.filePath("stop"));
        kiosk.setRemaining(30 * Minute);
        PendingSessionFile pending(m_local.filePath("stop/pending.ini"));
        // The store calls the hook at named steps; stopping the server at "inserted" kills the
        // connection before the commit.
        store.setStepHook([this](const char *point) {
            if (qstrcmp(point, "inserted") == 0) {
                m_server.stop();
            }
        });
        // The session carries no time of its own; saveClockTime takes the 30 minutes from the
        // kiosk clock, as the final check shows.
        SavedSession ana = session("ana", "h", 0, datetime::neverExpires());
        StoreOutcome outcome;
        QCOMPARE(sessiontransactions::saveClockTime(store, pending, kiosk, ana, {}, &outcome),
            sessiontransactions::SaveResult::Failed);
        // After the failure, the kiosk keeps its 30 minutes and its clock running.
        QCOMPARE(kiosk.remainingMsecs(), 30 * Minute);
        QVERIFY(kiosk.clockRunning());
        // The hook is cleared first so that the retry is not stopped as well.
        store.setStepHook({});
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        // Nothing from the interrupted save was committed.
        QVERIFY(store.find("ana").value().isEmpty());
        QCOMPARE(sessiontransactions::saveClockTime(store, pending, kiosk, ana, {}, &outcome),
            sessiontransactions::SaveResult::Saved);
        QCOMPARE(store.find("ana").value().first().remainingMsecs, 30 * Minute);
    }

    void terminalsAtOnce()
    {
        const QString db = freshDatabase();
        PgSessionStore store(settings(db));
        QVERIFY(store.open().ok());
        // The helper takes the store as "pg:" followed by the connection string.
        const QString storeName = QStringLiteral("pg:") + m_server.connection(db);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PGPASSFILE is the standard libpq variable naming the password file, so the helper
        // processes find the password the same way the store does.
        env.insert(QStringLiteral("PGPASSFILE"), m_server.passFile());

        // Two terminals saving 50 sessions each at once.
        QProcess first;
        QProcess second;
        for (QProcess *p : {&first, &second}) {
            p->setProcessEnvironment(env);
            // Error output goes straight to the test log; standard output is kept for the answers
            // compared below.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        // Each helper has its own folder and name prefix, so the two save 100 distinct names, and
        // all 100 rows must arrive.
        first.start(mover(), {"save", storeName, m_local.filePath("p1"), "alpha", "50"});
        second.start(mover(), {"save", storeName, m_local.filePath("p2"), "beta", "50"});
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        QCOMPARE(first.readAllStandardOutput().trimmed(), QByteArray("saved 50"));
        QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("saved 50"));
        QCOMPARE(store.list().value().size(), 100);

        // Two terminals recovering one session at once: exactly one gets the time.
        for (int round = 0; round < 4; ++round) {
            QVERIFY(
                store.save(session("ana", sessions::storedPassword("pw"), 30 * Minute, datetime::neverExpires()), {})
                    .ok());
            const QString go = m_local.filePath(QStringLiteral("pggo%1").arg(round));
            QProcess a;
            QProcess b;
            for (QProcess *p : {&a, &b}) {
                p->setProcessEnvironment(env);
            }
            a.start(mover(), {"recover", storeName, m_local.filePath("r1"), "ana", "pw", go});
            b.start(mover(), {"recover", storeName, m_local.filePath("r2"), "ANA", "pw", go});
            QVERIFY(a.waitForStarted() && b.waitForStarted());
            // The go file is created only after both helpers have started, and its path was handed
            // to both.
            QFile goFile(go);
            QVERIFY(goFile.open(QIODevice::WriteOnly));
            QVERIFY(a.waitForFinished(60000) && b.waitForFinished(60000));
            const QList<QByteArray> answers{a.readAllStandardOutput().trimmed(), b.readAllStandardOutput().trimmed()};
            QCOMPARE(answers.count("recovered"), 1);
            // The loser reports gone or unknown, depending on whether it saw the row before it
            // vanished.
            QCOMPARE(answers.count("gone") + answers.count("unknown"), 1);
        }
        // Over four rounds the two kiosks together gained exactly 4 × 30 minutes, so no round was
        // credited twice or lost.
        const qint64 credited = IniKiosk(m_local.filePath("r1/infoTavolin.ini")).remainingMsecs() +
            IniKiosk(m_local.filePath("r2/infoTavolin.ini")).remainingMsecs();
        QCOMPARE(credited, 4 * 30 * Minute);
    }
};

// No widgets are used here, so a core application is enough.
QTEST_GUILESS_MAIN(TestPgSessionStore)
#include "tst_pgsessionstore.moc"
