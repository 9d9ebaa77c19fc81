/*
 * Keeps saved kiosk sessions as rows of the Usuaris table in a database file inside a shared
 * sessions folder, each row paired with a folder named by sessions::sessionFolder. Each method
 * that reads or writes opens the database lazily through ensureOpen, and each change runs inside a
 * Transaction with its folder renames done before the commit, so a failed commit can undo them. A
 * save turns a staging copy into the session's folder. A recovery runs prepareClaim, then claim,
 * then finishClaim; after a stop partway, claimCommitted and abandonClaim settle it. Deletions set
 * folders aside before the commit and delete them in the background only once it succeeds.
 */
#include "sessions/LocalSessionStore.h"

#include "common/funcions.h"
#include "data/Storage.h"
#include "sessions/SessionRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

Q_LOGGING_CATEGORY(lcSessionStore, "tavolin.sessions.store")

namespace tavolin {

namespace {

// sessionFromRow reads the columns by index 0 to 3, so find and list may only append clauses to
// this select list, never change it.
const QString SelectSessions = QStringLiteral("SELECT USR, PSW, temps, dataMax FROM Usuaris");

SavedSession sessionFromRow(const Row &row)
{
    SavedSession session;
    session.user = row.value(0).toString();
    session.password = row.value(1).toString();
    session.remainingText = row.value(2).toString();
    session.expiryText = row.value(3).toString();
    // A time that parseSavedTime cannot read becomes -1, while the text itself stays in
    // remainingText so that claim can still match the row exactly.
    session.remainingMsecs = sessions::parseSavedTime(session.remainingText).value_or(-1);
    session.expiry = storage::dateFromText(session.expiryText);
    return session;
}

bool renameFolder(const QString &from, const QString &to)
{
    // A rename within one file system: all or nothing, and never over an existing folder.
    if (QFileInfo::exists(to)) {
        // Refusing here means a rename never merges into or replaces a folder that already holds
        // the name; callers treat false as a failed step.
        return false;
    }
    return QDir().rename(from, to);
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    // A dangling symlink reports exists() as false, so isSymLink is checked as well: a broken link
    // still occupies the name.
    return info.exists() || info.isSymLink();
}

} // namespace

namespace {

QString withSlash(QString folder)
{
    // An empty folder stays empty, so open can report that no folder is set; "C:/sesions" becomes
    // "C:/sesions/".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

} // namespace

LocalSessionStore::LocalSessionStore(QString sessionsFolder)
    : m_folder(withSlash(std::move(sessionsFolder)))
    , m_removals(m_folder + QStringLiteral(".removal"))
{ }

StoreOutcome LocalSessionStore::failure(StoreError error, const QString &what)
{
    // Adds the database's last error when there is one, so the log and the outcome carry both the
    // failed step and its reason.
    const QString detail = m_db.lastError().isEmpty() ? what : what + QStringLiteral(": ") + m_db.lastError();
    qCWarning(lcSessionStore).noquote() << detail;
    return StoreOutcome::fail(error, detail);
}

StoreOutcome LocalSessionStore::open()
{
    // Closing first makes a repeated open start from a fresh connection instead of keeping the old
    // one.
    m_db.close();
    if (m_folder.trimmed().isEmpty()) {
        return StoreOutcome::fail(StoreError::Unreachable, QStringLiteral("no saved-sessions folder is set"));
    }
    const Status opened = m_db.open(databasePath());
    if (!opened) {
        qCWarning(lcSessionStore).noquote() << opened.error();
        return StoreOutcome::fail(StoreError::Unreachable, opened.error());
    }
    // A file without the sessions table is not a sessions store.
    if (!m_db.query(QStringLiteral("SELECT USR FROM Usuaris LIMIT 0"))) {
        const StoreOutcome outcome =
            failure(StoreError::Unreachable, databasePath() + QStringLiteral(" has no sessions"));
        m_db.close();
        return outcome;
    }
    return {};
}

StoreOutcome LocalSessionStore::ensureOpen()
{
    // A failed open leaves the database closed, so the next call tries to open it again.
    return m_db.isOpen() ? StoreOutcome() : open();
}

QString LocalSessionStore::privateFolderName(const QString &kind) const
{
    // A fresh UUID on each call keeps the names of terminals that share the folder apart, and the
    // leading dot keeps them apart from session folders.
    return m_folder + QLatin1Char('.') + kind + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128);
}

QString LocalSessionStore::claimPrefix(const SavedSession &session) const
{
    // The first 16 hex digits of the SHA-256 of user, newline and password: the same session
    // always gets the same prefix, so claim can find its stale claims by wildcard, and the
    // password never appears in a folder name.
    const QByteArray token = QCryptographicHash::hash(
        (session.user + QLatin1Char('\n') + session.password).toUtf8(), QCryptographicHash::Sha256)
                                 .toHex()
                                 .left(16);
    return QStringLiteral(".claimed-") + QString::fromLatin1(token) + QLatin1Char('-');
}

Result<QString> LocalSessionStore::createStagingFolder()
{
    const QString staging = privateFolderName(QStringLiteral("staging"));
    // mkdir fails when the name exists or its parent is missing; the caller then gets an error and
    // no folder.
    if (!QDir().mkdir(staging)) {
        return Result<QString>::failure(QStringLiteral("cannot create the staging folder %1").arg(staging));
    }
    return staging;
}

void LocalSessionStore::removeFolder(const QString &folder)
{
    if (folder.isEmpty() || !exists(folder)) {
        return;
    }
    // Setting aside is only tried with an absolute sessions folder; when it is not tried, or
    // setAside returns empty, the folder is deleted at once in the foreground.
    const QString aside = QDir::isAbsolutePath(m_folder) ? m_removals.setAside(folder) : QString();
    if (aside.isEmpty()) {
        EsborraCarpeta(folder);
        return;
    }
    m_removals.removeInBackground({aside});
}

void LocalSessionStore::discardStagingFolder(const QString &folder)
{
    removeFolder(folder);
}

StoreOutcome LocalSessionStore::save(const SavedSession &session, const QString &stagingFolder)
{
    // Every failure path from here on discards the staging folder, so after save returns the
    // caller no longer owns it: on success it has become the session's folder. An empty staging
    // name is ignored by removeFolder.
    const auto fail = [&](StoreError error, const QString &what) {
        discardStagingFolder(stagingFolder);
        return failure(error, what);
    };
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        discardStagingFolder(stagingFolder);
        return opened;
    }
    Transaction transaction(m_db);
    if (!transaction.isActive()) {
        return fail(StoreError::Failed, QStringLiteral("cannot lock the sessions store"));
    }
    // Both sides are folded, foldName in C++ and tavolin_lower in SQL, so any stored name that
    // folds to the same key counts as taken.
    const Result<QVariant> taken =
        m_db.queryValue(QStringLiteral("SELECT COUNT(*) FROM Usuaris WHERE tavolin_lower(USR) = ?"),
            {sessions::foldName(session.user)});
    if (!taken) {
        return fail(StoreError::Failed, QStringLiteral("cannot look the name up"));
    }
    if (taken.value().toLongLong() > 0) {
        discardStagingFolder(stagingFolder);
        qCInfo(lcSessionStore).noquote() << "the name" << session.user << "is taken";
        return StoreOutcome::fail(StoreError::NameTaken, QStringLiteral("the name is taken"));
    }
    // A folder without a row is what a deleted session left behind: never hand it to a new one.
    const QString folder = sessions::sessionFolder(m_folder, session.user);
    if (exists(folder)) {
        qCWarning(lcSessionStore) << "removing the leftover folder" << folder;
        const QFileInfo leftover(folder);
        // Only a real directory goes into the removal bin; a file or a link standing in its place
        // goes to EsborraCarpeta directly.
        if (leftover.isDir() && !leftover.isSymLink()) {
            removeFolder(folder);
        } else {
            EsborraCarpeta(folder);
        }
        // The removal is checked again, since neither path reports whether it worked.
        if (exists(folder)) {
            return fail(StoreError::Failed, QStringLiteral("cannot remove the leftover folder %1").arg(folder));
        }
    }
    const Status inserted =
        m_db.exec(QStringLiteral("INSERT INTO Usuaris (USR, PSW, temps, dataMax) VALUES (?, ?, ?, ?)"),
            {session.user, session.password, sessions::formatSavedTime(session.remainingMsecs), session.expiry});
    if (!inserted) {
        return fail(StoreError::Failed, QStringLiteral("cannot add the session"));
    }
    // The row goes in before the move, so a failed move returns before the commit and the row
    // never becomes visible; without a staging copy the session gets an empty folder.
    const bool moved = stagingFolder.isEmpty() ? QDir().mkdir(folder) : renameFolder(stagingFolder, folder);
    if (!moved) {
        return fail(StoreError::Failed, QStringLiteral("cannot move the working folder to %1").arg(folder));
    }
    if (const Status committed = transaction.commit(); !committed) {
        // The row is not there: neither may its folder be.
        if (stagingFolder.isEmpty() || !renameFolder(folder, stagingFolder)) {
            EsborraCarpeta(folder);
        }
        return fail(StoreError::Failed, QStringLiteral("cannot commit the save"));
    }
    return {};
}

Result<QList<SavedSession>> LocalSessionStore::find(const QString &typedName)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<QList<SavedSession>>::failure(opened.detail);
    }
    // Several stored names can fold to the same key; ORDER BY USR returns them in a stable order.
    const Result<Rows> rows = m_db.query(
        SelectSessions + QStringLiteral(" WHERE tavolin_lower(USR) = ? ORDER BY USR"), {sessions::foldName(typedName)});
    if (!rows) {
        return Result<QList<SavedSession>>::failure(rows.error());
    }
    QList<SavedSession> found;
    for (const Row &row : rows.value()) {
        found.append(sessionFromRow(row));
    }
    return found;
}

SessionClaim LocalSessionStore::prepareClaim(const SavedSession &session)
{
    // The claim folder's name is fixed before claim runs, so the caller can record it first and
    // check it after a stop.
    return {m_folder + claimPrefix(session) + QUuid::createUuid().toString(QUuid::Id128)};
}

StoreOutcome LocalSessionStore::claim(const SavedSession &session, const SessionClaim &claim)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return opened;
    }
    Transaction transaction(m_db);
    if (!transaction.isActive()) {
        return failure(StoreError::Failed, QStringLiteral("cannot lock the sessions store"));
    }
    // Only a row whose every column still equals what the caller read is deleted, so the recovery
    // fails if another terminal took or changed the session; coalesce lets NULL columns match
    // empty text.
    const Status deleted = m_db.exec(QStringLiteral("DELETE FROM Usuaris WHERE USR = ? AND coalesce(PSW, '') = ? "
                                                    "AND coalesce(temps, '') = ? AND coalesce(dataMax, '') = ?"),
        {session.user, session.password, session.remainingText, session.expiryText});
    if (!deleted) {
        return failure(StoreError::Failed, QStringLiteral("cannot take the session"));
    }
    // Anything but exactly one deleted row returns Gone without committing, so the deletion does
    // not stand.
    if (m_db.changes() != 1) {
        qCInfo(lcSessionStore).noquote() << "the session" << session.user << "was taken or changed meanwhile";
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    // The folder goes into the claim. A claim of this same session left by a terminal that
    // stopped before its commit is taken over; with no folder at all the claim is an empty one,
    // which still marks that this recovery committed.
    const QString folder = sessions::sessionFolder(m_folder, session.user);
    QString source = exists(folder) ? folder : QString();
    if (source.isEmpty()) {
        // Looks among hidden folders for a claim with this session's prefix; the first one found
        // is taken over.
        const QStringList stale = QDir(m_folder).entryList(
            {claimPrefix(session) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!stale.isEmpty()) {
            source = m_folder + stale.first();
        }
    }
    const bool taken = source.isEmpty() ? QDir().mkdir(claim.folder) : renameFolder(source, claim.folder);
    if (!taken) {
        return failure(StoreError::Failed, QStringLiteral("cannot take the folder of %1").arg(session.user));
    }
    if (const Status committed = transaction.commit(); !committed) {
        // The claim folder returns to the session's own name, matching the row that stays after
        // the failed commit.
        renameFolder(claim.folder, folder);
        return failure(StoreError::Failed, QStringLiteral("cannot commit the recovery"));
    }
    return {};
}

void LocalSessionStore::finishClaim(const SessionClaim &claim)
{
    // Called once the caller has copied the files back; the claim folder is then deleted in the
    // background.
    removeFolder(claim.folder);
}

Result<bool> LocalSessionStore::holds(const SavedSession &session)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<bool>::failure(opened.detail);
    }
    const Result<QVariant> count =
        m_db.queryValue(QStringLiteral("SELECT COUNT(*) FROM Usuaris WHERE USR = ? AND coalesce(PSW, '') = ?"),
            {session.user, session.password});
    if (!count) {
        return Result<bool>::failure(count.error());
    }
    return count.value().toLongLong() > 0;
}

Result<bool> LocalSessionStore::claimCommitted(const SavedSession &session, const SessionClaim &claim)
{
    const Result<bool> held = holds(session);
    if (!held) {
        return held;
    }
    // A committed claim has deleted the row and left the claim folder; with the row still there,
    // or no claim folder, the answer is false.
    return !held.value() && exists(claim.folder);
}

void LocalSessionStore::abandonClaim(const SavedSession &session, const SessionClaim &claim)
{
    // Without a claim folder there is nothing to put back; an unreachable store leaves the claim
    // as it is.
    if (!exists(claim.folder) || !ensureOpen().ok()) {
        return;
    }
    Transaction transaction(m_db);
    const Result<bool> held = holds(session);
    const QString folder = sessions::sessionFolder(m_folder, session.user);
    // The folder goes back only while the row still exists and the session's folder name is free,
    // all under the transaction, so no other terminal can save or claim the name meanwhile.
    if (transaction.isActive() && held && held.value() && !exists(folder) && renameFolder(claim.folder, folder)) {
        if (!transaction.commit()) {
            qCWarning(lcSessionStore) << "could not put back the folder of" << session.user;
        }
    }
}

Result<QList<SavedSession>> LocalSessionStore::list()
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<QList<SavedSession>>::failure(opened.detail);
    }
    // tavolin_lower groups names that fold alike, and USR orders the names within each group.
    const Result<Rows> rows = m_db.query(SelectSessions + QStringLiteral(" ORDER BY tavolin_lower(USR), USR"));
    if (!rows) {
        return Result<QList<SavedSession>>::failure(rows.error());
    }
    QList<SavedSession> sessions;
    sessions.reserve(rows.value().size());
    for (const Row &row : rows.value()) {
        sessions.append(sessionFromRow(row));
    }
    return sessions;
}

StoreOutcome LocalSessionStore::update(const QString &user, qint64 remainingMsecs, const QDate &expiry)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return opened;
    }
    // Checked after opening, so an unreachable store reports that first; a negative time or an
    // invalid date never reaches the table.
    if (remainingMsecs < 0 || !expiry.isValid()) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the time or the date is not valid"));
    }
    const Status updated = m_db.exec(QStringLiteral("UPDATE Usuaris SET temps = ?, dataMax = ? WHERE USR = ?"),
        {sessions::formatSavedTime(remainingMsecs), expiry, user});
    if (!updated) {
        return failure(StoreError::Failed, QStringLiteral("cannot change the session"));
    }
    // No changed row means no session has exactly this name.
    if (m_db.changes() == 0) {
        return StoreOutcome::fail(StoreError::Gone, QStringLiteral("the session is gone"));
    }
    return {};
}

QList<std::pair<QString, QString>> LocalSessionStore::moveFoldersAside(const QStringList &users)
{
    QList<std::pair<QString, QString>> moves;
    for (const QString &user : users) {
        const QString folder = sessions::sessionFolder(m_folder, user);
        if (!exists(folder)) {
            continue;
        }
        // When setAside returns empty the folder stays where it is and out of the moves, so it is
        // neither put back nor deleted.
        const QString aside = m_removals.setAside(folder);
        if (!aside.isEmpty()) {
            moves.append({folder, aside});
        }
    }
    return moves;
}

void LocalSessionStore::finishDeletion(
    bool committed, const QList<std::pair<QString, QString>> &moves, QStringList leftovers)
{
    // After a commit each set-aside folder joins the leftovers for background deletion; after a
    // failed commit it goes back to its old name.
    for (const auto &[folder, aside] : moves) {
        if (committed) {
            leftovers.append(aside);
        } else if (!m_removals.putBack(aside, folder)) {
            qCWarning(lcSessionStore) << "could not put back the folder" << folder;
        }
    }
    if (!leftovers.isEmpty()) {
        m_removals.removeInBackground(leftovers);
    }
}

Result<int> LocalSessionStore::remove(const QString &user)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<int>::failure(opened.detail);
    }
    Transaction transaction(m_db);
    if (!transaction.isActive()) {
        return Result<int>::failure(transaction.error());
    }
    if (const Status deleted = m_db.exec(QStringLiteral("DELETE FROM Usuaris WHERE USR = ?"), {user}); !deleted) {
        return Result<int>::failure(deleted.error());
    }
    const int count = int(m_db.changes());
    // Folders are set aside only when a row was deleted, and before the commit, so a failed commit
    // can put them back.
    const auto moves = count > 0 ? moveFoldersAside({user}) : QList<std::pair<QString, QString>>();
    const Status committed = transaction.commit();
    finishDeletion(committed.ok(), moves, {});
    if (!committed) {
        return Result<int>::failure(committed.error());
    }
    return count;
}

Result<int> LocalSessionStore::purge(const QDate &today)
{
    if (const StoreOutcome opened = ensureOpen(); !opened.ok()) {
        return Result<int>::failure(opened.detail);
    }
    Transaction transaction(m_db);
    if (!transaction.isActive()) {
        return Result<int>::failure(transaction.error());
    }
    // Sessions dated storage::neverExpires() are kept. The SELECT runs before the DELETE inside
    // the same transaction, so users lists exactly the rows that go.
    const QString expired = QStringLiteral(" FROM Usuaris WHERE dataMax < ? AND dataMax <> ?");
    const QVariantList bounds{today, storage::neverExpires()};
    const Result<Rows> rows = m_db.query(QStringLiteral("SELECT USR") + expired, bounds);
    if (!rows) {
        return Result<int>::failure(rows.error());
    }
    if (const Status deleted = m_db.exec(QStringLiteral("DELETE") + expired, bounds); !deleted) {
        return Result<int>::failure(deleted.error());
    }
    const int count = int(m_db.changes());
    QStringList users;
    for (const Row &row : rows.value()) {
        users.append(row.value(0).toString());
    }
    const auto moves = moveFoldersAside(users);
    // What deletions left behind, found while no other terminal can be halfway through one: the
    // entries of the removal folder, and folders an older version moved aside by name.
    QStringList leftovers = m_removals.leftovers();
    const QStringList oldAside =
        QDir(m_folder).entryList({QStringLiteral(".deleted-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : oldAside) {
        const QString aside = m_removals.setAside(m_folder + name);
        if (!aside.isEmpty()) {
            leftovers.append(aside);
        }
    }
    const Status committed = transaction.commit();
    finishDeletion(committed.ok(), moves, leftovers);
    if (!committed) {
        return Result<int>::failure(committed.error());
    }
    return count;
}

} // namespace tavolin
