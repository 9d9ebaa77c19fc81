#pragma once

#include "common/Result.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace tavolin {

// One saved session as a store holds it.
struct SavedSession
{
    QString user; // the name as it was saved
    QString password; // the stored form: a salted hash, or plain text from an older store
    qint64 remainingMsecs = 0;
    QDate expiry; // 31/12/1899 when it never expires; invalid when unreadable
    // The stored texts of the time and the expiry, kept so that a claim matches exactly what was
    // read. remainingMsecs is -1 when the stored time cannot be read.
    QString remainingText;
    QString expiryText;

    bool operator==(const SavedSession &) const = default;
};

// Why a store operation did not happen. The dialogs turn each into their message.
enum class StoreError {
    None,
    NameTaken, // a save under a name the store already holds (in any case)
    Gone, // the session was taken, changed or deleted since it was read
    Unreachable, // the store cannot be opened or reached
    ServerNotAnswering, // a server-backed store got no answer
    FolderMissing, // a server-backed store's company folder does not exist
    Failed, // anything else; the details are in the log
};

struct StoreOutcome
{
    StoreError error = StoreError::None;
    QString detail; // for the log

    bool ok() const { return error == StoreError::None; }
    static StoreOutcome fail(StoreError error, QString detail) { return {error, std::move(detail)}; }
};

// What a recovery took from the store beside the time: the folder its files wait in until
// they are copied back (empty when the store keeps no folder).
struct SessionClaim
{
    QString folder;
};

// Where saved sessions are kept: the local database beside their working folders, or a list on a
// server shared by many terminals. The dialogs and the console work through this interface only.
//
// Every change is one transaction of the store: it happens whole or not at all, and the caller
// acts on the terminal (ends a session, credits time) only after it returned success.
class SessionStore
{
public:
    virtual ~SessionStore() = default;

    // Makes the store ready to use (opens the database, checks the server); the dialogs call it
    // when they are shown.
    virtual StoreOutcome open() = 0;

    // Saving. A store that keeps working folders gives a fresh, empty staging folder that the
    // caller fills before save(); others give an empty path.
    virtual Result<QString> createStagingFolder() = 0;
    // Removes a staging folder that will not be saved.
    virtual void discardStagingFolder(const QString &folder) = 0;
    // Adds the session, and moves the staging folder (if any) to the session's folder, in one
    // transaction. NameTaken when a session of that name (in any case) exists. On any failure
    // nothing is stored and the staging folder is removed.
    virtual StoreOutcome save(const SavedSession &session, const QString &stagingFolder) = 0;

    // Recovering. The sessions whose name matches `typedName` without regard to case.
    virtual Result<QList<SavedSession>> find(const QString &typedName) = 0;
    // Chooses the claim of `session` before claim() runs, so that the caller can record it
    // durably first.
    virtual SessionClaim prepareClaim(const SavedSession &session) = 0;
    // Removes the session only if it still holds exactly what was read, and takes its folder
    // into the claim, in one transaction. Gone when another terminal or the operator was first.
    virtual StoreOutcome claim(const SavedSession &session, const SessionClaim &claim) = 0;
    // Lets go of a claim whose files were copied back.
    virtual void finishClaim(const SessionClaim &claim) = 0;

    // After a crash: whether a save or a claim had committed.
    virtual Result<bool> holds(const SavedSession &session) = 0;
    virtual Result<bool> claimCommitted(const SavedSession &session, const SessionClaim &claim) = 0;
    // Puts back what an uncommitted claim had taken (its folder).
    virtual void abandonClaim(const SavedSession &session, const SessionClaim &claim) = 0;

    // The operator's upkeep. Counts are of what really changed.
    virtual Result<QList<SavedSession>> list() = 0;
    virtual StoreOutcome update(const QString &user, qint64 remainingMsecs, const QDate &expiry) = 0;
    virtual Result<int> remove(const QString &user) = 0;
    // Removes the sessions that expired before `today` (never-expiring ones stay) and their folders.
    virtual Result<int> purge(const QDate &today) = 0;
};

} // namespace tavolin
