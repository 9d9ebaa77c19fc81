#pragma once

#include "sessions/SessionStore.h"

#include <QString>

#include <functional>

struct pg_conn;

namespace tavolin {

// Saved sessions on a PostgreSQL server, for fleets that outgrow a shared file: the table
// "usuaris" (usr, usr_folded, psw, temps_s, datamax) with the folded name under a unique index,
// so one name is one session across the fleet, whatever the timing of the terminals.
//
// Every change is one transaction of the server: a save inserts (refused on a taken name), a
// recovery deletes the row only if it still holds what was read and gets its time back in the
// same statement (DELETE ... RETURNING), the purge deletes by date on the server. The working
// folders stay in the saved-sessions folder (a fleet places it on a shared mount) and move by
// renames inside the transaction, as in the local store; with no folder set only the time is kept.
//
// The schema is created and upgraded at the first connection (table "tavolin_schema", one
// transaction per step under an advisory lock). Every statement waits at most `timeoutSecs`
// on the client's side, so a server that stops answering never holds the caller for long; a
// connection that broke is made afresh at the next operation.
class PgSessionStore final : public SessionStore
{
public:
    struct Settings
    {
        // A libpq connection string ("host=/run/postgresql dbname=tavolin user=kiosk"). A password
        // in it is refused: it comes from `passFile`.
        QString connection;
        // A libpq password file, readable by its owner alone; empty: libpq's default.
        QString passFile;
        // The saved-sessions folder ending in '/', or empty: only the time is kept.
        QString sessionsFolder;
        int timeoutSecs = 5;
    };

    explicit PgSessionStore(Settings settings);
    ~PgSessionStore() override;

    static constexpr int SchemaVersion = 1;
    // The version of the schema the connected database holds (after open()); 0 before.
    int schemaVersion() const { return m_schemaVersion; }

    // Tests stop the server at a named point ("inserted", "deleted": inside the transaction).
    void setStepHook(std::function<void(const char *)> hook) { m_hook = std::move(hook); }

    StoreOutcome open() override;
    Result<QString> createStagingFolder() override;
    void discardStagingFolder(const QString &folder) override;
    StoreOutcome save(const SavedSession &session, const QString &stagingFolder) override;
    Result<QList<SavedSession>> find(const QString &typedName) override;
    SessionClaim prepareClaim(const SavedSession &session) override;
    StoreOutcome claim(const SavedSession &session, const SessionClaim &claim) override;
    void finishClaim(const SessionClaim &claim) override;
    Result<bool> holds(const SavedSession &session) override;
    Result<bool> claimCommitted(const SavedSession &session, const SessionClaim &claim) override;
    void abandonClaim(const SavedSession &session, const SessionClaim &claim) override;
    Result<QList<SavedSession>> list() override;
    StoreOutcome update(const QString &user, qint64 remainingMsecs, const QDate &expiry) override;
    Result<int> remove(const QString &user) override;
    Result<int> purge(const QDate &today) override;

private:
    class Query;
    StoreOutcome connectAndUpgrade();
    StoreOutcome ensureOpen();
    StoreOutcome upgrade();
    void drop();
    void step(const char *point) const;
    QString privateFolder(const QString &kind) const;
    QString claimPrefix(const SavedSession &session) const;

    Settings m_settings;
    pg_conn *m_conn = nullptr;
    int m_schemaVersion = 0;
    std::function<void(const char *)> m_hook;
};

} // namespace tavolin
