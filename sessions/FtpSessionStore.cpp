/*
 * Keeps the saved-session list as one file in a company folder on an FTP server, reached through a
 * single FtpSession that connected() opens on demand and that is dropped when a failure suggests
 * the connection is gone. Every change goes through transact(): a closure gets the current bytes
 * under the shared-file lock, parses them as an INI document, and either writes new bytes and
 * returns true or returns false to leave the file alone, setting a captured flag that tells the
 * caller why. Reads go through download() without the lock and refresh the local copy.
 * fetchForEdit() and publishEdit() are a pair joined by m_editBase and m_editInfo. cancel() may
 * come from another thread, so m_session is only replaced or reset under m_sessionMutex.
 */
#include "sessions/FtpSessionStore.h"

#include "common/IniFile.h"
#include "net/SharedFile.h"
#include "platform/DurableWrite.h"
#include "sessions/SessionRules.h"
#include "sessions/UsuarisList.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFtpStore, "tavolin.sessions.ftp")

namespace tavolin {

namespace {

// 64 << 20 is 67,108,864 bytes, the most downloadBytes may fetch for the list.
constexpr qint64 MaxListBytes = 64 << 20;

// ASCII only, because these characters become part of a server path.
bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Failures after which the connection is not worth keeping: the next operation connects afresh.
bool connectionLost(FtpErrorKind kind)
{
    // Kinds not listed, such as NotFound or Refused, keep the session for the next operation.
    switch (kind) {
    case FtpErrorKind::Connect:
    case FtpErrorKind::Login:
    case FtpErrorKind::Tls:
    case FtpErrorKind::Timeout:
    case FtpErrorKind::Cut:
    case FtpErrorKind::Protocol:
    case FtpErrorKind::Cancelled:
        return true;
    default:
        return false;
    }
}

} // namespace

FtpSessionStore::FtpSessionStore(FtpEngine &engine, Settings settings)
    : m_engine(engine)
    , m_settings(std::move(settings))
{ }

FtpSessionStore::~FtpSessionStore()
{
    // The lock orders this close against a cancel() running on another thread.
    std::lock_guard lock(m_sessionMutex);
    if (m_session) {
        m_session->close();
    }
}

std::optional<QString> FtpSessionStore::companyFolder(const QString &letter, const QString &digits)
{
    const QString l = letter.trimmed();
    const QString d = digits.trimmed();
    // After trimming, there must be exactly one letter and 1 to 12 digits: (" b ", "0042") gives
    // "/b0042", while ("B", "") and ("12", "3") give nullopt.
    if (l.size() != 1 || !isAsciiLetter(l.at(0)) || d.isEmpty() || d.size() > 12) {
        return std::nullopt;
    }
    for (const QChar c : d) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
    }
    return QLatin1Char('/') + l + d;
}

void FtpSessionStore::cancel()
{
    m_cancelled = true;
    std::lock_guard lock(m_sessionMutex);
    if (m_session) {
        m_session->cancel();
    }
}

StoreOutcome FtpSessionStore::open()
{
    {
        // Any held session is closed first, so every open() connects afresh.
        std::lock_guard lock(m_sessionMutex);
        if (m_session) {
            m_session->close();
            m_session.reset();
        }
    }
    // m_cancelled is never cleared in this class, so after cancel() every later open() fails at
    // once.
    if (m_cancelled) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("cancelled"));
    }
    auto connected = m_engine.connect(m_settings.account);
    if (!connected) {
        qCInfo(lcFtpStore).noquote() << "no connection to" << m_settings.account.server << "-"
                                     << connected.error().text;
        return StoreOutcome::fail(StoreError::ServerNotAnswering, connected.error().text);
    }
    std::unique_ptr<FtpSession> session = std::move(connected.value());
    const std::optional<QString> folder = companyFolder(m_settings.taxLetter, m_settings.taxDigits);
    if (!folder) {
        session->close();
        qCWarning(lcFtpStore).noquote() << "the tax number" << m_settings.taxLetter + m_settings.taxDigits
                                        << "is no company folder (one letter, digits)";
        return StoreOutcome::fail(StoreError::FolderMissing, QStringLiteral("no valid tax number"));
    }
    const auto entered = session->setServerDir(*folder);
    if (!entered) {
        session->close();
        const FtpErrorKind kind = entered.error().kind;
        // Only NotFound and Refused mean the folder is missing; any other failure to enter it is
        // reported as a server that does not answer.
        if (kind == FtpErrorKind::NotFound || kind == FtpErrorKind::Refused) {
            qCInfo(lcFtpStore).noquote() << "the company folder" << *folder << "cannot be entered";
            return StoreOutcome::fail(StoreError::FolderMissing, entered.error().text);
        }
        return StoreOutcome::fail(StoreError::ServerNotAnswering, entered.error().text);
    }
    std::lock_guard lock(m_sessionMutex);
    m_session = std::move(session);
    // This covers a cancel() that came while the connection was being made.
    if (m_cancelled) {
        m_session->cancel();
    }
    return {};
}

// The lock is released before open(), which takes the same non-recursive mutex itself.
StoreOutcome FtpSessionStore::connected()
{
    {
        std::lock_guard lock(m_sessionMutex);
        if (m_session) {
            return {};
        }
    }
    return open();
}

StoreOutcome FtpSessionStore::failure(const FtpError &error, const QString &what) const
{
    // For example, "the save: " followed by the engine's error text, which is both logged and
    // returned.
    const QString detail = what + QStringLiteral(": ") + error.text;
    qCWarning(lcFtpStore).noquote() << detail;
    return StoreOutcome::fail(StoreError::Failed, detail);
}

void FtpSessionStore::keepLocalCopy(const QByteArray &contents) const
{
    if (m_settings.localCopy.isEmpty()) {
        return;
    }
    // It holds password hashes: readable by the kiosk user alone.
    const Status written = replaceFileContents(m_settings.localCopy, contents, true);
    // A local copy that cannot be written is only logged; the download it belongs to still
    // succeeds.
    if (!written) {
        qCWarning(lcFtpStore).noquote() << written.error();
    }
}

StoreOutcome FtpSessionStore::transact(const Change &change, const char *what)
{
    if (const StoreOutcome ready = connected(); !ready.ok()) {
        // The dialogs tell "not answering" apart from a save or a recovery that failed.
        return ready;
    }
    SharedFileTransaction::Options options;
    options.leaseSecs = m_settings.leaseSecs;
    options.waitMsecs = m_settings.waitMsecs;
    options.owner = m_settings.owner;
    options.localCopy = m_settings.localCopy;
    SharedFileTransaction transaction(*m_session, usuaris::FileName, options);
    const SharedFileTransaction::Result result = transaction.run(change);
    // An unchanged file counts as success here. Callers whose closure returned false read their
    // own flag to learn why nothing was written.
    switch (result.outcome) {
    case SharedFileTransaction::Outcome::Committed:
    case SharedFileTransaction::Outcome::Unchanged:
        return {};
    case SharedFileTransaction::Outcome::Busy:
        qCWarning(lcFtpStore).noquote() << what << "gave up: the list stayed locked or kept changing";
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the list is busy"));
    case SharedFileTransaction::Outcome::Failed:
        break;
    }
    // After a lost connection the session is dropped, so the next connected() reconnects; other
    // failures keep it.
    if (connectionLost(result.error.kind)) {
        std::lock_guard lock(m_sessionMutex);
        m_session->close();
        m_session.reset();
    }
    return failure(result.error, QString::fromLatin1(what));
}

Result<QByteArray> FtpSessionStore::download()
{
    if (const StoreOutcome ready = connected(); !ready.ok()) {
        return Result<QByteArray>::failure(ready.detail);
    }
    // A list that is not on the server reads as empty bytes, which parse as a list with no
    // entries; the local copy is left as it was.
    const auto got = m_session->downloadBytes(usuaris::FileName, MaxListBytes);
    if (!got) {
        if (got.error().kind == FtpErrorKind::NotFound) {
            return QByteArray(); // no session saved yet
        }
        if (connectionLost(got.error().kind)) {
            std::lock_guard lock(m_sessionMutex);
            m_session->close();
            m_session.reset();
        }
        return Result<QByteArray>::failure(failure(got.error(), QStringLiteral("reading the list")).detail);
    }
    keepLocalCopy(got.value());
    return got.value();
}

StoreOutcome FtpSessionStore::save(const SavedSession &session, const QString &)
{
    // A name that cannot be a key is refused before any contact with the server.
    if (!usuaris::isListableName(session.user)) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the name cannot be a key of the list"));
    }
    bool taken = false;
    const StoreOutcome outcome = transact(
        [&](QByteArray &contents) {
            IniDocument list = IniDocument::parse(contents);
            // The closure sets taken and returns false for a name already listed, so nothing is
            // written; the flag is read only after transact() returns.
            taken = usuaris::nameTaken(list, session.user);
            if (taken) {
                return false;
            }
            usuaris::append(list, session, m_settings.regional);
            contents = list.toBytes();
            return true;
        },
        "the save");
    // NameTaken is reported only when the transaction itself succeeded; a failed transaction
    // returns its own outcome.
    if (outcome.ok() && taken) {
        qCInfo(lcFtpStore).noquote() << "the name" << session.user << "is taken";
        return StoreOutcome::fail(StoreError::NameTaken, QStringLiteral("the name is taken"));
    }
    return outcome;
}

Result<QList<SavedSession>> FtpSessionStore::find(const QString &typedName)
{
    // A name that cannot be a key finds nothing, without any contact with the server.
    if (!usuaris::isListableName(typedName)) {
        return QList<SavedSession>();
    }
    const Result<QByteArray> bytes = download();
    if (!bytes) {
        return Result<QList<SavedSession>>::failure(bytes.error());
    }
    const std::optional<SavedSession> found =
        usuaris::find(IniDocument::parse(bytes.value()), typedName, m_settings.regional);
    // The result holds at most one session.
    return found ? QList<SavedSession>{*found} : QList<SavedSession>();
}

StoreOutcome FtpSessionStore::claim(const SavedSession &session, const SessionClaim &)
{
    bool gone = false;
    const StoreOutcome outcome = transact(
        [&](QByteArray &contents) {
            IniDocument list = IniDocument::parse(contents);
            // If the entry no longer holds what was read, whether another terminal claimed it or
            // changed it, nothing is written and the claim ends as Gone.
            gone = !usuaris::holdsUnchanged(list, session, m_settings.regional);
            if (gone) {
                return false;
            }
            usuaris::remove(list, session.user);
            contents = list.toBytes();
            return true;
        },
        "the recovery");
    if (outcome.ok() && gone) {
        qCInfo(lcFtpStore).noquote() << "the session" << session.user << "was taken or changed meanwhile";
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    return outcome;
}

Result<bool> FtpSessionStore::holds(const SavedSession &session)
{
    const Result<QByteArray> bytes = download();
    if (!bytes) {
        return Result<bool>::failure(bytes.error());
    }
    const IniDocument list = IniDocument::parse(bytes.value());
    const std::optional<SavedSession> found = usuaris::find(list, session.user, m_settings.regional);
    // Only the name and the stored password are compared; the time and the expiry may differ.
    return found && found->user == session.user && found->password == session.password;
}

Result<bool> FtpSessionStore::claimCommitted(const SavedSession &session, const SessionClaim &)
{
    const Result<bool> held = holds(session);
    if (!held) {
        return held;
    }
    // The claim counts as committed when the entry is absent from the list, whoever removed it. A
    // failed read is passed on as it is.
    return !held.value();
}

Result<QList<SavedSession>> FtpSessionStore::list()
{
    const Result<QByteArray> bytes = download();
    if (!bytes) {
        return Result<QList<SavedSession>>::failure(bytes.error());
    }
    return usuaris::entries(IniDocument::parse(bytes.value()), m_settings.regional);
}

StoreOutcome FtpSessionStore::update(const QString &user, qint64 remainingMsecs, const QDate &expiry)
{
    // A negative time or an invalid date is refused before any contact with the server.
    if (remainingMsecs < 0 || !expiry.isValid()) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the time or the date is not valid"));
    }
    bool gone = false;
    const StoreOutcome outcome = transact(
        [&](QByteArray &contents) {
            IniDocument list = IniDocument::parse(contents);
            gone = !usuaris::find(list, user, m_settings.regional);
            if (gone) {
                return false;
            }
            // Within the user's entry, key 3 takes the remaining time and key 4 the expiry, the
            // date written in the configured regional format.
            list.setValue(usuaris::Section, usuaris::key(user, 3), sessions::formatSavedTime(remainingMsecs));
            list.setValue(usuaris::Section, usuaris::key(user, 4), usuaris::formatExpiry(expiry, m_settings.regional));
            contents = list.toBytes();
            return true;
        },
        "the change");
    if (outcome.ok() && gone) {
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    return outcome;
}

Result<int> FtpSessionStore::remove(const QString &user)
{
    int removed = 0;
    const StoreOutcome outcome = transact(
        [&](QByteArray &contents) {
            IniDocument list = IniDocument::parse(contents);
            // When the name is absent the closure returns false, so the file is not rewritten and
            // the result is 0.
            removed = usuaris::remove(list, user) ? 1 : 0;
            contents = list.toBytes();
            return removed > 0;
        },
        "the deletion");
    if (!outcome.ok()) {
        return Result<int>::failure(outcome.detail);
    }
    return removed;
}

Result<int> FtpSessionStore::purge(const QDate &today)
{
    int removed = 0;
    const StoreOutcome outcome = transact(
        [&](QByteArray &contents) {
            IniDocument list = IniDocument::parse(contents);
            const usuaris::PurgeReport report = usuaris::purgeExpired(list, today, m_settings.regional);
            removed = int(report.removed.size());
            // With no expired entries the list is not rewritten and the result is 0.
            if (removed == 0) {
                return false;
            }
            contents = list.toBytes();
            return true;
        },
        "the purge");
    if (!outcome.ok()) {
        return Result<int>::failure(outcome.detail);
    }
    if (removed > 0) {
        qCInfo(lcFtpStore) << "purged" << removed << "expired sessions from the list";
    }
    return removed;
}

StoreOutcome FtpSessionStore::fetchForEdit()
{
    // Both are cleared first, so a failed fetch leaves editFetched() false and publishEdit()
    // refuses.
    m_editBase.reset();
    m_editInfo.reset();
    if (const StoreOutcome ready = connected(); !ready.ok()) {
        return ready;
    }
    // The size and time must be those of the bytes read: a list that changed meanwhile is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = m_session->fileInfo(usuaris::FileName);
        if (!before && before.error().kind != FtpErrorKind::NotFound) {
            return failure(before.error(), QStringLiteral("reading the list's size"));
        }
        const Result<QByteArray> bytes = download();
        if (!bytes) {
            return StoreOutcome::fail(StoreError::Failed, bytes.error());
        }
        const auto after = m_session->fileInfo(usuaris::FileName);
        // The same info before and after counts as unchanged, and so does NotFound both times.
        // NotFound before but a file after means the list appeared meanwhile, and the list is read
        // again.
        const bool same = before ? (after && after.value() == before.value())
                                 : (!after && after.error().kind == FtpErrorKind::NotFound);
        if (same) {
            // When the file existed, download() has already written these bytes to the local copy
            // for the operator to edit.
            m_editBase = bytes.value();
            m_editInfo = before ? std::optional<FtpFileInfo>(before.value()) : std::nullopt;
            return {};
        }
    }
    return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the list kept changing while it was read"));
}

StoreOutcome FtpSessionStore::publishEdit()
{
    if (!m_editBase) {
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the list was not fetched for editing"));
    }
    // The operator's edited local copy is read before the server is contacted.
    QFile file(m_settings.localCopy);
    if (!file.open(QIODevice::ReadOnly)) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("cannot read %1").arg(m_settings.localCopy));
    }
    const QByteArray edited = file.readAll();
    if (const StoreOutcome ready = connected(); !ready.ok()) {
        return ready;
    }
    const auto now = m_session->fileInfo(usuaris::FileName);
    if (!now && now.error().kind != FtpErrorKind::NotFound) {
        return failure(now.error(), QStringLiteral("reading the list's size"));
    }
    const std::optional<FtpFileInfo> current = now ? std::optional<FtpFileInfo>(now.value()) : std::nullopt;
    // A change in the size or time rules out the upload without taking the lock; matching info
    // still leads to the byte comparison under the lock.
    bool changedSince = current != m_editInfo;
    if (!changedSince) {
        // Under the lock the list must still be, byte for byte, the one the edit started from.
        const StoreOutcome outcome = transact(
            [&](QByteArray &contents) {
                changedSince = contents != *m_editBase;
                if (changedSince) {
                    return false;
                }
                // The whole local copy replaces the list on the server.
                contents = edited;
                return true;
            },
            "the upload of the edited list");
        if (!outcome.ok()) {
            return outcome;
        }
    }
    if (changedSince) {
        qCWarning(lcFtpStore) << "the edited list was not uploaded: the server's list changed since it was fetched";
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the list changed since it was fetched"));
    }
    // The next edit starts from what is on the server now.
    m_editBase.reset();
    m_editInfo.reset();
    return {};
}

} // namespace tavolin
