#pragma once

#include "data/Database.h"
#include "platform/DeferredRemoval.h"
#include "sessions/SessionStore.h"

namespace tavolin {

// The sessions store of one terminal or of several that share a folder: the table Usuaris of
// dataSesions.mdb, and beside it one folder per session holding the customer's working folder.
//
// Every change runs in one BEGIN IMMEDIATE transaction, and the folders move by renames inside
// it, so a row and its folder appear and disappear together for every terminal that shares the
// file. Folders that are not a session's own yet (a save's staging copy, a recovery's claim, the
// removal folder) carry names that start with a dot, which no user name can produce.
//
// Folders that go (those of deleted sessions, a recovery's claim once copied back) are set aside
// into the removal folder by one rename, and deleted there in the background: the customer and
// the operator never wait for the disk to delete them.
class LocalSessionStore final : public SessionStore
{
public:
    // `sessionsFolder` ends in '/'.
    explicit LocalSessionStore(QString sessionsFolder);

    static QString databaseFileName() { return QStringLiteral("dataSesions.mdb"); }
    QString databasePath() const { return m_folder + databaseFileName(); }
    const QString &folder() const { return m_folder; }
    // Where folders wait for their deletion; shared with every terminal using the same folder.
    const RemovalBin &removals() const { return m_removals; }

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
    // Moves the folders of `users` into the removal folder (inside the caller's transaction);
    // returns the moves.
    QList<std::pair<QString, QString>> moveFoldersAside(const QStringList &users);
    // Ends a deletion: after its commit the moved folders are deleted in the background, after a
    // failed one they go back. What earlier removals left (`leftovers`) goes either way.
    void finishDeletion(bool committed, const QList<std::pair<QString, QString>> &moves, QStringList leftovers);
    // Deletes a private folder of this terminal in the background (at once if it cannot be set aside).
    void removeFolder(const QString &folder);

    QString m_folder;
    RemovalBin m_removals;
    Database m_db;
};

} // namespace tavolin
