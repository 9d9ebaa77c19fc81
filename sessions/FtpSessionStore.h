#pragma once

#include "common/Regional.h"
#include "platform/FtpEngine.h"
#include "sessions/SessionStore.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tavolin {

// The saved sessions of a fleet: the list "usuaris.ini" in the company's folder on the FTP server
// ("/" + tax letter + digits, which must exist). Every change is one locked transaction of the
// shared file (net/SharedFile): the list is read under the lock, changed in memory and put back
// whole, so no change of another terminal is lost, and an operation that cannot finish leaves
// the list on the server as it was. Reads (finding a session) take no lock: a claim checks under
// the lock that the entry still holds what was read.
//
// The working folder is not kept: a save stores the time only.
class FtpSessionStore final : public SessionStore
{
public:
    struct Settings
    {
        FtpAccount account;
        QString taxLetter;
        QString taxDigits;
        // The local copy of the list, which stays after every transfer ("usuaris.ini" beside
        // the program).
        QString localCopy;
        QString owner; // who holds the lock: the computer name
        Regional regional;
        int leaseSecs = 60;
        int waitMsecs = 20000;
    };

    FtpSessionStore(FtpEngine &engine, Settings settings);
    ~FtpSessionStore() override;

    // The company folder of a tax number: "/" + one letter + digits only; nullopt for anything
    // else (the fields become a path on the server).
    static std::optional<QString> companyFolder(const QString &letter, const QString &digits);

    // Connects and enters the company folder: ServerNotAnswering, FolderMissing.
    StoreOutcome open() override;
    Result<QString> createStagingFolder() override { return QString(); }
    void discardStagingFolder(const QString &) override { }
    StoreOutcome save(const SavedSession &session, const QString &stagingFolder) override;
    Result<QList<SavedSession>> find(const QString &typedName) override;
    SessionClaim prepareClaim(const SavedSession &) override { return {}; }
    StoreOutcome claim(const SavedSession &session, const SessionClaim &claim) override;
    void finishClaim(const SessionClaim &) override { }
    Result<bool> holds(const SavedSession &session) override;
    Result<bool> claimCommitted(const SavedSession &session, const SessionClaim &claim) override;
    void abandonClaim(const SavedSession &, const SessionClaim &) override { }
    Result<QList<SavedSession>> list() override;
    StoreOutcome update(const QString &user, qint64 remainingMsecs, const QDate &expiry) override;
    Result<int> remove(const QString &user) override;
    // The entries expired before `today` leave the list, grouped by name; the count of the
    // counter is not touched (sessions saved on other terminals leave with them).
    Result<int> purge(const QDate &today) override;

    // The operator's hand edit. fetchForEdit() downloads the list into the local copy and
    // remembers what was downloaded; publishEdit() puts the local copy on the server only if the
    // server's list is still what was downloaded (Gone otherwise: another terminal changed it).
    StoreOutcome fetchForEdit();
    StoreOutcome publishEdit();
    bool editFetched() const { return m_editBase.has_value(); }

    // Ends an operation in progress on another thread (the start-up purge at the program's end).
    void cancel();

private:
    using Change = std::function<bool(QByteArray &contents)>;
    StoreOutcome connected();
    StoreOutcome transact(const Change &change, const char *what);
    Result<QByteArray> download();
    StoreOutcome failure(const FtpError &error, const QString &what) const;
    void keepLocalCopy(const QByteArray &contents) const;

    FtpEngine &m_engine;
    Settings m_settings;
    std::unique_ptr<FtpSession> m_session;
    std::mutex m_sessionMutex; // guards m_session for cancel()
    std::atomic_bool m_cancelled = false;
    // The list as the edit button downloaded it.
    std::optional<QByteArray> m_editBase;
    std::optional<FtpFileInfo> m_editInfo;
};

} // namespace tavolin
