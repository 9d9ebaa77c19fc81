#pragma once

#include "data/Database.h"
#include "sessions/SessionStore.h"

namespace tavolin {

// The sessions store of one terminal or of several that share a folder: the table Usuaris of
// dataSesions.mdb, and beside it one folder per session holding the customer's working folder.
//
// Every change runs in one BEGIN IMMEDIATE transaction, and the folders move by renames inside
// it, so a row and its folder appear and disappear together for every terminal that shares the
// file. Folders that are not a session's own yet (a save's staging copy, a recovery's claim, a
// deletion's leftovers) carry names that start with a dot, which no user name can produce.
class LocalSessionStore final : public SessionStore
{
public:
    // `sessionsFolder` ends in '/'.
    explicit LocalSessionStore(QString sessionsFolder);

    static QString databaseFileName() { return QStringLiteral("dataSesions.mdb"); }
    QString databasePath() const { return m_folder + databaseFileName(); }
    const QString &folder() const { return m_folder; }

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
    StoreOutcome ensureOpen();
    StoreOutcome failure(StoreError error, const QString &what);
    QString privateFolderName(const QString &kind) const;
    // The claim prefix of every claim of one saved session (its stored password is unique to it).
    QString claimPrefix(const SavedSession &session) const;
    // Moves the folders of `users` aside (inside the caller's transaction); returns the moves.
    QList<std::pair<QString, QString>> moveFoldersAside(const QStringList &users);

    QString m_folder;
    Database m_db;
};

} // namespace tavolin
