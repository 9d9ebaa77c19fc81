/*
 * Keeps saved sessions as rows of a PostgreSQL table and their working folders on disk, pairing
 * each row change with a folder rename made inside the same server transaction. Every statement
 * goes through the nested Query class, which sends one parameterised statement asynchronously and
 * waits on the socket against a client-side deadline. A connection found lost is dropped, and
 * ensureOpen builds a new one at the next operation. Connecting checks the setting, sets
 * server-side timeouts and then brings the schema up to SchemaVersion. Save, claim and each schema
 * step run between BEGIN and COMMIT, and roll back or drop the connection when a statement fails.
 */
#include "platform/linux/PgSessionStore.h"

#include "common/funcions.h"
#include "data/Storage.h"
#include "sessions/SessionRules.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <vector>

// Every warning and info line of this store goes under this category, so it can be filtered apart
// from the rest of the program.
Q_LOGGING_CATEGORY(lcPgStore, "tavolin.sessions.pg")

namespace tavolin {

namespace {

// Serialises the schema's upgrade among the terminals that connect at once.
constexpr const char *SchemaLock = "SELECT pg_advisory_xact_lock(741320113)";

// The steps that bring an empty database to each version, one transaction each.
const std::vector<std::vector<const char *>> SchemaSteps = {
    {
        "CREATE TABLE usuaris (usr text NOT NULL, usr_folded text NOT NULL, psw text NOT NULL, "
        "temps_s bigint NOT NULL CHECK (temps_s >= 0), datamax date NOT NULL)",
        "CREATE UNIQUE INDEX usuaris_usr_folded ON usuaris (usr_folded)",
        "CREATE INDEX usuaris_datamax ON usuaris (datamax)",
    },
};

// Refuses an existing target, so a rename never lands on a folder already there. Returns false
// both then and when the rename itself fails.
bool renameFolder(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to)) {
        return false;
    }
    return QDir().rename(from, to);
}

// QFileInfo::exists follows links, so a dangling symlink reads as absent; isSymLink makes such a
// link count as present, so it is removed or avoided like a real folder.
bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes the date in ISO year-month-day form. This matches the DateStyle set at connect time, so
// the server reads it and find/list can parse what it returns with Qt::ISODate.
QString dateText(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

} // namespace

// One statement with bound text parameters, run asynchronously so that the wait for the server
// is bounded on this side too (a server that stops answering never holds the caller).
class PgSessionStore::Query
{
public:
    // True only when no result reported an error and the connection is still up afterwards.
    bool ok = false;
    bool lost = false; // the connection is gone or timed out: it is dropped
    QString error;
    // Every value is kept as text, since results are asked for in text format; libpq gives an
    // empty string for a SQL NULL.
    QList<QStringList> rows;
    // For a SELECT this is the number of rows returned; for a command it is the count the server
    // reports; it stays 0 when nothing reports one.
    qint64 affected = 0;

    // Precondition: a connection in CONNECTION_OK. Otherwise the query is marked lost at once, so
    // callers drop the connection and reconnect next time.
    Query(pg_conn *conn, const char *sql, const QStringList &params, int timeoutSecs)
    {
        if (!conn || PQstatus(conn) != CONNECTION_OK) {
            lost = true;
            error = QStringLiteral("not connected");
            return;
        }
        // The pointers are taken only once every UTF-8 buffer is in place, so none of them points
        // into storage that a later push_back could move.
        std::vector<QByteArray> bytes;
        std::vector<const char *> values;
        bytes.reserve(params.size());
        for (const QString &p : params) {
            bytes.push_back(p.toUtf8());
        }
        for (const QByteArray &b : bytes) {
            values.push_back(b.constData());
        }
        // Null types let the server infer each parameter's type, null lengths and formats send the
        // values as text, and the final 0 asks for text results.
        if (!PQsendQueryParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)) {
            fail(conn);
            return;
        }
        // A single deadline covers both sending and receiving, so with a timeout of 5 the whole
        // statement gets 5000 ms in total.
        QDeadlineTimer deadline(qint64(timeoutSecs) * 1000);
        int flushed;
        // PQflush returns 1 while data is still queued, 0 once all of it is sent and -1 on
        // failure.
        while ((flushed = PQflush(conn)) == 1) {
            if (!wait(conn, POLLOUT, deadline)) {
                // wait has already set lost and the error text.
                return;
            }
        }
        if (flushed < 0) {
            fail(conn);
            return;
        }
        // PQisBusy stays true until a whole result has arrived; PQconsumeInput reads whatever the
        // socket holds so far.
        while (PQisBusy(conn)) {
            if (!wait(conn, POLLIN, deadline)) {
                return;
            }
            if (!PQconsumeInput(conn)) {
                fail(conn);
                return;
            }
        }
        // Results are read until PQgetResult returns null, which libpq needs before the connection
        // takes another command. Only the first error message is kept.
        bool failed = false;
        while (PGresult *result = PQgetResult(conn)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_TUPLES_OK) {
                for (int r = 0; r < PQntuples(result); ++r) {
                    QStringList row;
                    for (int c = 0; c < PQnfields(result); ++c) {
                        row.append(QString::fromUtf8(PQgetvalue(result, r, c)));
                    }
                    rows.append(row);
                }
                affected = PQntuples(result);
            } else if (status == PGRES_COMMAND_OK) {
                // PQcmdTuples returns an empty string for commands such as BEGIN, and that reads
                // as 0.
                affected = QByteArray(PQcmdTuples(result)).toLongLong();
            } else if (!failed) {
                failed = true;
                error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            }
            PQclear(result);
        }
        // A connection that broke while results were read counts as lost, even when every result
        // it did deliver looked fine.
        lost = PQstatus(conn) != CONNECTION_OK;
        ok = !failed && !lost;
        if (lost && error.isEmpty()) {
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        }
    }

private:
    // Polls the socket for the given events until it is ready or the deadline passes. Each poll is
    // capped at 60000 ms, which keeps the int conversion in range for any timeout and brings the
    // loop back to check the deadline.
    bool wait(pg_conn *conn, short events, const QDeadlineTimer &deadline)
    {
        for (;;) {
            pollfd fd{PQsocket(conn), events, 0};
            const qint64 left = deadline.remainingTime();
            // An expired deadline skips the poll, and that case falls through to the timeout
            // branch below.
            const int ready = left == 0 ? 0 : ::poll(&fd, 1, int(std::min<qint64>(left, 60000)));
            if (ready > 0) {
                return true;
            }
            // A signal that interrupts poll is retried with whatever time is left.
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            // A poll that timed out only because of the 60 s cap is retried while the deadline
            // still has time.
            if (ready == 0 && deadline.remainingTime() > 0) {
                continue;
            }
            // Marked lost because a half-sent or half-read command leaves the connection unusable;
            // callers then drop it.
            lost = true;
            error = ready == 0 ? QStringLiteral("the server did not answer in time") : QStringLiteral("poll failed");
            return false;
        }
    }

    // Marks the query lost only when libpq reports the connection broken, so a send refused on a
    // healthy connection leaves it in use.
    void fail(pg_conn *conn)
    {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        lost = PQstatus(conn) != CONNECTION_OK;
    }
};

// Normalises the folder: "/srv/s" becomes "/srv/s/", so paths built by appending names fall inside
// it; a folder of only spaces becomes empty, meaning that only the time is kept.
PgSessionStore::PgSessionStore(Settings settings)
    : m_settings(std::move(settings))
{
    QString &folder = m_settings.sessionsFolder;
    if (!folder.trimmed().isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    if (folder.trimmed().isEmpty()) {
        folder.clear();
    }
}

PgSessionStore::~PgSessionStore()
{
    drop();
}

// Nulling the pointer makes further calls harmless and makes ensureOpen connect afresh.
void PgSessionStore::drop()
{
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

// Runs the test hook, if any, at named points that lie inside open transactions.
void PgSessionStore::step(const char *point) const
{
    if (m_hook) {
        m_hook(point);
    }
}

// Always reconnects, even over a live connection, and reruns the schema upgrade.
StoreOutcome PgSessionStore::open()
{
    drop();
    return connectAndUpgrade();
}

// Reuses a live connection without checking the schema again; otherwise connects and upgrades as
// open does.
StoreOutcome PgSessionStore::ensureOpen()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        return {};
    }
    drop();
    return connectAndUpgrade();
}

StoreOutcome PgSessionStore::connectAndUpgrade()
{
    const QByteArray connection = m_settings.connection.toUtf8();
    char *parseError = nullptr;
    // The setting is parsed here only to inspect its keywords. A null result with parseError set
    // means bad syntax; with parseError null it means no memory.
    PQconninfoOption *options = PQconninfoParse(connection.constData(), &parseError);
    if (!options) {
        const QString why = parseError ? QString::fromUtf8(parseError).trimmed() : QStringLiteral("out of memory");
        PQfreemem(parseError);
        qCWarning(lcPgStore).noquote() << "the sessions database setting does not read:" << why;
        return StoreOutcome::fail(StoreError::Unreachable, why);
    }
    bool hasPassword = false;
    // libpq ends the options array with an entry whose keyword is null.
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
            hasPassword = true;
        }
    }
    PQconninfoFree(options);
    if (hasPassword) {
        // A password in a setting would sit in the clear where others read settings.
        qCWarning(lcPgStore) << "the sessions database setting holds a password: refused (use a password file)";
        return StoreOutcome::fail(StoreError::Unreachable, QStringLiteral("a password in the connection setting"));
    }
    const QByteArray passFile = m_settings.passFile.toLocal8Bit();
    if (!m_settings.passFile.isEmpty()) {
        const QFileInfo info(m_settings.passFile);
        // Any group or other permission bit refuses the file: 0600 or 0400 passes, 0640 fails on
        // ReadGroup. A file that does not exist is not refused here.
        const QFile::Permissions open = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
            QFile::WriteOther | QFile::ExeOther;
        if (info.exists() && (info.permissions() & open)) {
            qCWarning(lcPgStore).noquote()
                << "the password file" << m_settings.passFile << "is readable by others: refused (make it 0600)";
            return StoreOutcome::fail(StoreError::Unreachable, QStringLiteral("password file readable by others"));
        }
    }
    // At least 1, because libpq treats a connect_timeout of 0 as waiting forever.
    const QByteArray timeout = QByteArray::number(std::max(1, m_settings.timeoutSecs));
    // Later keywords override earlier ones: the setting may choose its own connect timeout.
    std::vector<const char *> keys{"connect_timeout", "application_name", "dbname"};
    // With expand_dbname set to 1 in the call below, a dbname value that is itself a connection
    // string is expanded in place, so the whole setting is read there.
    std::vector<const char *> values{timeout.constData(), "tavolin", connection.constData()};
    if (!passFile.isEmpty()) {
        keys.push_back("passfile");
        values.push_back(passFile.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // This connect blocks, bounded by connect_timeout.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("no memory");
        qCWarning(lcPgStore).noquote() << "cannot reach the sessions database:" << why;
        drop();
        return StoreOutcome::fail(StoreError::Unreachable, why);
    }
    // A timeout of 5 gives "5000". It is used for statement_timeout and lock_timeout alike, for
    // the whole session (is_local false), so the server gives up on its own side too.
    const QString millis = QString::number(qint64(std::max(1, m_settings.timeoutSecs)) * 1000);
    const Query set(m_conn,
        "SELECT set_config('statement_timeout', $1, false), set_config('lock_timeout', $1, false), "
        "set_config('DateStyle', 'ISO, YMD', false)",
        {millis}, m_settings.timeoutSecs);
    // Any failure drops the connection, so no statement ever runs without these settings in place.
    if (!set.ok) {
        drop();
        return StoreOutcome::fail(StoreError::Unreachable, set.error);
    }
    return upgrade();
}

// Runs one transaction per schema step, each taken under the advisory lock, until the database
// reaches SchemaVersion, and then records the version reached.
StoreOutcome PgSessionStore::upgrade()
{
    const int timeout = m_settings.timeoutSecs;
    // Rolls back when the connection is still alive, so the next statement does not land in an
    // aborted transaction; a lost connection is dropped instead.
    const auto failed = [this](const QString &what, const Query &q) {
        qCWarning(lcPgStore).noquote() << what << q.error;
        if (q.lost) {
            drop();
        } else {
            (void)Query(m_conn, "ROLLBACK", {}, m_settings.timeoutSecs);
        }
        return StoreOutcome::fail(StoreError::Unreachable, what + QLatin1Char(' ') + q.error);
    };
    // A current database is only read: a terminal needs no right to create anything then.
    const auto currentVersion = [&]() -> std::optional<int> {
        // to_regclass gives NULL when the table does not exist, so the query returns -1 and the
        // version reads as 0. A failed query gives nullopt.
        const Query version(
            m_conn, "SELECT CASE WHEN to_regclass('tavolin_schema') IS NULL THEN -1 ELSE 0 END", {}, timeout);
        if (!version.ok || version.rows.isEmpty()) {
            return std::nullopt;
        }
        if (version.rows.first().first() == QLatin1String("-1")) {
            return 0;
        }
        const Query max(m_conn, "SELECT coalesce(max(version), 0) FROM tavolin_schema", {}, timeout);
        if (!max.ok || max.rows.isEmpty()) {
            return std::nullopt;
        }
        return max.rows.first().first().toInt();
    };
    std::optional<int> version = currentVersion();
    if (!version) {
        return StoreOutcome::fail(StoreError::Unreachable, QStringLiteral("cannot read the schema version"));
    }
    // On an empty database: version 0 < 1, so the loop takes the lock, creates tavolin_schema,
    // reads 0, runs SchemaSteps[0], records 1 and commits; version becomes 1 and the loop ends.
    while (*version < SchemaVersion) {
        // BEGIN comes first because the transaction-scoped advisory lock is held until COMMIT or
        // ROLLBACK; only then is the version table created.
        for (const char *sql :
            {"BEGIN", SchemaLock, "CREATE TABLE IF NOT EXISTS tavolin_schema (version integer NOT NULL)"}) {
            const Query q(m_conn, sql, {}, timeout);
            if (!q.ok) {
                return failed(QStringLiteral("cannot prepare the schema:"), q);
            }
        }
        // Another terminal may have done this step while we waited for the lock.
        const Query max(m_conn, "SELECT coalesce(max(version), 0) FROM tavolin_schema", {}, timeout);
        if (!max.ok || max.rows.isEmpty()) {
            return failed(QStringLiteral("cannot read the schema version:"), max);
        }
        const int now = max.rows.first().first().toInt();
        if (now < SchemaVersion) {
            // SchemaSteps[n] brings version n to n+1, so the table needs one entry per version up
            // to SchemaVersion.
            for (const char *sql : SchemaSteps.at(size_t(now))) {
                const Query q(m_conn, sql, {}, timeout);
                if (!q.ok) {
                    return failed(QStringLiteral("schema step %1 failed:").arg(now + 1), q);
                }
            }
            // Deleting before inserting keeps exactly one row in tavolin_schema. The DELETE gets
            // no parameters, the INSERT gets the new version.
            for (const char *sql : {"DELETE FROM tavolin_schema", "INSERT INTO tavolin_schema (version) VALUES ($1)"}) {
                const Query q(m_conn, sql,
                    qstrcmp(sql, "DELETE FROM tavolin_schema") == 0 ? QStringList()
                                                                    : QStringList{QString::number(now + 1)},
                    timeout);
                if (!q.ok) {
                    return failed(QStringLiteral("cannot record the schema version:"), q);
                }
            }
        }
        const Query commit(m_conn, "COMMIT", {}, timeout);
        if (!commit.ok) {
            return failed(QStringLiteral("cannot commit the schema:"), commit);
        }
        // Nothing is logged when another terminal had already done this step.
        if (now < SchemaVersion) {
            qCInfo(lcPgStore) << "the sessions database is at schema version" << now + 1;
        }
        // A database already at or past SchemaVersion ends the loop with the version it holds.
        version = now < SchemaVersion ? now + 1 : now;
    }
    m_schemaVersion = *version;
    return {};
}

// Builds a hidden name inside the sessions folder, ending in a random 128-bit UUID written as 32
// hex digits, so terminals sharing the folder do not pick the same name.
QString PgSessionStore::privateFolder(const QString &kind) const
{
    return m_settings.sessionsFolder + QLatin1Char('.') + kind + QLatin1Char('-') +
        QUuid::createUuid().toString(QUuid::Id128);
}

// The first 16 hex digits of the SHA-256 of the user, a newline and the password. The same session
// always gets the same prefix, which lets claim find a folder left behind by an earlier claim of
// it.
QString PgSessionStore::claimPrefix(const SavedSession &session) const
{
    const QByteArray token = QCryptographicHash::hash(
        (session.user + QLatin1Char('\n') + session.password).toUtf8(), QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16);
    return QStringLiteral(".claimed-") + QString::fromLatin1(token) + QLatin1Char('-');
}

Result<QString> PgSessionStore::createStagingFolder()
{
    // An empty string counts as success and tells save that there is no folder to move.
    if (m_settings.sessionsFolder.isEmpty()) {
        return QString(); // only the time is kept
    }
    const QString staging = privateFolder(QStringLiteral("staging"));
    // mkdir fails when the name already exists or the parent folder is missing.
    if (!QDir().mkdir(staging)) {
        return Result<QString>::failure(QStringLiteral("cannot create the staging folder %1").arg(staging));
    }
    return staging;
}

void PgSessionStore::discardStagingFolder(const QString &folder)
{
    if (!folder.isEmpty() && exists(folder)) {
        EsborraCarpeta(folder);
    }
}

// Order: check the session, BEGIN, insert, move the staging folder into place, COMMIT. Every
// failure path discards the staging folder, and a failed commit first moves the placed folder back
// to staging.
StoreOutcome PgSessionStore::save(const SavedSession &session, const QString &stagingFolder)
{
    const int timeout = m_settings.timeoutSecs;
    const auto fail = [&](const QString &what, const Query &q) {
        discardStagingFolder(stagingFolder);
        qCWarning(lcPgStore).noquote() << what << q.error;
        if (q.lost) {
            drop();
        } else {
            (void)Query(m_conn, "ROLLBACK", {}, timeout);
        }
        return StoreOutcome::fail(StoreError::Failed, what + QLatin1Char(' ') + q.error);
    };
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        discardStagingFolder(stagingFolder);
        return opened;
    }
    // Checked before any statement runs, so an invalid session never opens a transaction.
    if (!sessions::isValidUserName(session.user) || session.remainingMsecs < 0 || !session.expiry.isValid()) {
        discardStagingFolder(stagingFolder);
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("not a session to save"));
    }
    const Query begin(m_conn, "BEGIN", {}, timeout);
    if (!begin.ok) {
        return fail(QStringLiteral("cannot start the save:"), begin);
    }
    // ON CONFLICT DO NOTHING turns a taken folded name into 0 affected rows rather than an error,
    // so NameTaken can be told apart from failures. The time is stored in whole seconds: 90500 ms
    // is stored as 90.
    const Query inserted(m_conn,
        "INSERT INTO usuaris (usr, usr_folded, psw, temps_s, datamax) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT (usr_folded) DO NOTHING",
        {session.user, sessions::foldName(session.user), session.password,
            QString::number(session.remainingMsecs / 1000), dateText(session.expiry)},
        timeout);
    if (!inserted.ok) {
        return fail(QStringLiteral("cannot add the session:"), inserted);
    }
    if (inserted.affected != 1) {
        (void)Query(m_conn, "ROLLBACK", {}, timeout);
        discardStagingFolder(stagingFolder);
        qCInfo(lcPgStore).noquote() << "the name" << session.user << "is taken";
        return StoreOutcome::fail(StoreError::NameTaken, QStringLiteral("the name is taken"));
    }
    step("inserted");
    QString folder;
    if (!stagingFolder.isEmpty()) {
        folder = sessions::sessionFolder(m_settings.sessionsFolder, session.user);
        // A folder without a row is what a deleted session left behind: never hand it on.
        if (exists(folder)) {
            qCWarning(lcPgStore) << "removing the leftover folder" << folder;
            EsborraCarpeta(folder);
        }
        // The rename runs inside the open transaction; if it fails, the insert is rolled back, so
        // no row is ever kept without its folder.
        if (!renameFolder(stagingFolder, folder)) {
            Query rollback(m_conn, "ROLLBACK", {}, timeout);
            discardStagingFolder(stagingFolder);
            return StoreOutcome::fail(StoreError::Failed, QStringLiteral("cannot move the working folder"));
        }
    }
    const Query commit(m_conn, "COMMIT", {}, timeout);
    if (!commit.ok) {
        // The row is not there (an unclear commit is settled at the next start): nor its folder.
        if (!folder.isEmpty() && !renameFolder(folder, stagingFolder)) {
            EsborraCarpeta(folder);
        }
        return fail(QStringLiteral("cannot commit the save:"), commit);
    }
    return {};
}

// Matches on usr_folded, the same column the unique index covers, so the list holds at most one
// session.
Result<QList<SavedSession>> PgSessionStore::find(const QString &typedName)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<QList<SavedSession>>::failure(opened.detail);
    }
    const Query q(m_conn, "SELECT usr, psw, temps_s, datamax FROM usuaris WHERE usr_folded = $1",
        {sessions::foldName(typedName)}, m_settings.timeoutSecs);
    if (!q.ok) {
        if (q.lost) {
            drop();
        }
        return Result<QList<SavedSession>>::failure(q.error);
    }
    QList<SavedSession> found;
    for (const QStringList &row : q.rows) {
        SavedSession s;
        s.user = row.at(0);
        s.password = row.at(1);
        // Seconds go back to milliseconds, so any part below a second was already lost at save.
        s.remainingMsecs = row.at(2).toLongLong() * 1000;
        s.remainingText = sessions::formatSavedTime(s.remainingMsecs);
        s.expiry = QDate::fromString(row.at(3), Qt::ISODate);
        s.expiryText = row.at(3);
        found.append(s);
    }
    return found;
}

// The target folder is the session's claim prefix followed by a fresh UUID; with no sessions
// folder set, the claim carries no folder.
SessionClaim PgSessionStore::prepareClaim(const SavedSession &session)
{
    if (m_settings.sessionsFolder.isEmpty()) {
        return {};
    }
    return {m_settings.sessionsFolder + claimPrefix(session) + QUuid::createUuid().toString(QUuid::Id128)};
}

// Deletes the row only if it still holds exactly what was read, then moves the user's folder to
// the claim folder, all inside one transaction.
StoreOutcome PgSessionStore::claim(const SavedSession &session, const SessionClaim &claim)
{
    const int timeout = m_settings.timeoutSecs;
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return opened;
    }
    const auto fail = [&](const QString &what, const Query &q) {
        qCWarning(lcPgStore).noquote() << what << q.error;
        if (q.lost) {
            drop();
        } else {
            (void)Query(m_conn, "ROLLBACK", {}, timeout);
        }
        return StoreOutcome::fail(StoreError::Failed, what + QLatin1Char(' ') + q.error);
    };
    const Query begin(m_conn, "BEGIN", {}, timeout);
    if (!begin.ok) {
        return fail(QStringLiteral("cannot start the recovery:"), begin);
    }
    // Only the row as it was read goes, and only one terminal can delete it.
    const Query deleted(m_conn,
        "DELETE FROM usuaris WHERE usr = $1 AND psw = $2 AND temps_s = $3 AND datamax = $4 RETURNING temps_s",
        {session.user, session.password, QString::number(session.remainingMsecs / 1000), dateText(session.expiry)},
        timeout);
    // A failed DELETE rolls back or drops the connection through fail().
    if (!deleted.ok) {
        return fail(QStringLiteral("cannot take the session:"), deleted);
    }
    // No row deleted means another terminal took the session or changed its time or date after it
    // was read.
    if (deleted.rows.size() != 1) {
        (void)Query(m_conn, "ROLLBACK", {}, timeout);
        qCInfo(lcPgStore).noquote() << "the session" << session.user << "was taken or changed meanwhile";
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    step("deleted");
    if (!claim.folder.isEmpty()) {
        const QString folder = sessions::sessionFolder(m_settings.sessionsFolder, session.user);
        // The user's own folder is used first; failing that, a hidden folder left by an earlier
        // claim of the same session, matched by its prefix.
        QString source = exists(folder) ? folder : QString();
        if (source.isEmpty()) {
            const QStringList stale = QDir(m_settings.sessionsFolder)
                                          .entryList({claimPrefix(session) + QLatin1Char('*')},
                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            if (!stale.isEmpty()) {
                source = m_settings.sessionsFolder + stale.first();
            }
        }
        // With no folder anywhere, an empty one is created, so a claim that commits always leaves
        // a folder behind.
        const bool taken = source.isEmpty() ? QDir().mkdir(claim.folder) : renameFolder(source, claim.folder);
        if (!taken) {
            (void)Query(m_conn, "ROLLBACK", {}, timeout);
            return StoreOutcome::fail(
                StoreError::Failed, QStringLiteral("cannot take the folder of %1").arg(session.user));
        }
    }
    const Query commit(m_conn, "COMMIT", {}, timeout);
    if (!commit.ok) {
        if (!claim.folder.isEmpty()) {
            // The folder goes back under the user's name when the commit fails; the result of that
            // rename is not checked.
            renameFolder(claim.folder, sessions::sessionFolder(m_settings.sessionsFolder, session.user));
        }
        return fail(QStringLiteral("cannot commit the recovery:"), commit);
    }
    return {};
}

void PgSessionStore::finishClaim(const SessionClaim &claim)
{
    if (!claim.folder.isEmpty() && exists(claim.folder)) {
        EsborraCarpeta(claim.folder);
    }
}

// Counts the rows that match the user and password exactly; more than zero means the session is
// still stored.
Result<bool> PgSessionStore::holds(const SavedSession &session)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<bool>::failure(opened.detail);
    }
    const Query q(m_conn, "SELECT count(*) FROM usuaris WHERE usr = $1 AND psw = $2", {session.user, session.password},
        m_settings.timeoutSecs);
    if (!q.ok || q.rows.isEmpty()) {
        if (q.lost) {
            drop();
        }
        return Result<bool>::failure(q.error);
    }
    return q.rows.first().first().toLongLong() > 0;
}

// Settles an unclear commit of a claim: it counts as done when the row is gone and the claim
// folder exists, or no folder was used. A row still held gives false.
Result<bool> PgSessionStore::claimCommitted(const SavedSession &session, const SessionClaim &claim)
{
    const Result<bool> held = holds(session);
    if (!held) {
        return held;
    }
    return !held.value() && (claim.folder.isEmpty() || exists(claim.folder));
}

// Puts the claim folder back under the user's name only when the row is still stored and that name
// is free; if holds fails, the folder stays where it is.
void PgSessionStore::abandonClaim(const SavedSession &session, const SessionClaim &claim)
{
    if (claim.folder.isEmpty() || !exists(claim.folder)) {
        return;
    }
    const Result<bool> held = holds(session);
    const QString folder = sessions::sessionFolder(m_settings.sessionsFolder, session.user);
    if (held && held.value() && !exists(folder) && !renameFolder(claim.folder, folder)) {
        qCWarning(lcPgStore) << "could not put back the folder of" << session.user;
    }
}

// Sorted by folded name, so names that differ only in the way foldName ignores sort together.
Result<QList<SavedSession>> PgSessionStore::list()
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<QList<SavedSession>>::failure(opened.detail);
    }
    const Query q(
        m_conn, "SELECT usr, psw, temps_s, datamax FROM usuaris ORDER BY usr_folded", {}, m_settings.timeoutSecs);
    if (!q.ok) {
        if (q.lost) {
            drop();
        }
        return Result<QList<SavedSession>>::failure(q.error);
    }
    QList<SavedSession> sessions;
    for (const QStringList &row : q.rows) {
        SavedSession s;
        s.user = row.at(0);
        s.password = row.at(1);
        s.remainingMsecs = row.at(2).toLongLong() * 1000;
        s.remainingText = sessions::formatSavedTime(s.remainingMsecs);
        s.expiry = QDate::fromString(row.at(3), Qt::ISODate);
        s.expiryText = row.at(3);
        sessions.append(s);
    }
    return sessions;
}

// Matches the exact usr, not the folded name. When no row matched, the session counts as Gone
// rather than failed.
StoreOutcome PgSessionStore::update(const QString &user, qint64 remainingMsecs, const QDate &expiry)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return opened;
    }
    if (remainingMsecs < 0 || !expiry.isValid()) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the time or the date is not valid"));
    }
    const Query q(m_conn, "UPDATE usuaris SET temps_s = $2, datamax = $3 WHERE usr = $1",
        {user, QString::number(remainingMsecs / 1000), dateText(expiry)}, m_settings.timeoutSecs);
    if (!q.ok) {
        if (q.lost) {
            drop();
        }
        return StoreOutcome::fail(StoreError::Failed, q.error);
    }
    if (q.affected == 0) {
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    return {};
}

// Returns the number of rows deleted; zero means no session had that exact name.
Result<int> PgSessionStore::remove(const QString &user)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<int>::failure(opened.detail);
    }
    const Query q(m_conn, "DELETE FROM usuaris WHERE usr = $1 RETURNING usr", {user}, m_settings.timeoutSecs);
    if (!q.ok) {
        if (q.lost) {
            drop();
        }
        return Result<int>::failure(q.error);
    }
    // The folder goes after the row: a folder without a row is never handed on.
    if (!q.rows.isEmpty() && !m_settings.sessionsFolder.isEmpty()) {
        const QString folder = sessions::sessionFolder(m_settings.sessionsFolder, user);
        if (exists(folder)) {
            EsborraCarpeta(folder);
        }
    }
    return int(q.rows.size());
}

// Deletes rows whose date is strictly before today, keeping those at storage::neverExpires(); a
// session that expires today stays.
Result<int> PgSessionStore::purge(const QDate &today)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<int>::failure(opened.detail);
    }
    const Query q(m_conn, "DELETE FROM usuaris WHERE datamax < $1 AND datamax <> $2 RETURNING usr",
        {dateText(today), dateText(storage::neverExpires())}, m_settings.timeoutSecs);
    if (!q.ok) {
        if (q.lost) {
            drop();
        }
        return Result<int>::failure(q.error);
    }
    // Each deleted row's folder is removed after the delete, so a folder is never left in place
    // with its row still stored.
    if (!m_settings.sessionsFolder.isEmpty()) {
        for (const QStringList &row : q.rows) {
            const QString folder = sessions::sessionFolder(m_settings.sessionsFolder, row.first());
            if (exists(folder)) {
                EsborraCarpeta(folder);
            }
        }
    }
    return int(q.rows.size());
}

} // namespace tavolin
