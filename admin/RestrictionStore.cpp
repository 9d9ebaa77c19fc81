/*
 * Wraps the restriction tables of data.mdb behind one Database connection. Reads return rows in
 * rowid order. Every write passes through changed(), which moves the revision whether or not the
 * statement succeeded, so any watch comparing revision() rereads after each attempted edit.
 * connect closes the old connection and moves the revision before opening, so a failed open also
 * makes the watches reread, and their reads then fail.
 */
#include "admin/RestrictionStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRestrictionStore, "tavolin.restrictions.store")

namespace tavolin {

namespace {

// Surrounding blanks are allowed: " 3 " gives 3. An empty text, "2.5" and "abc" give nullopt. "-1"
// gives -1.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

Status RestrictionStore::connect(const QString &folder)
{
    m_db.close();
    // Bumped before the open, so even a failed reopen makes the watches drop what they read.
    ++m_revision;
    return m_db.open(QDir(folder).filePath(QStringLiteral("data.mdb")));
}

Status RestrictionStore::changed(const Status &status)
{
    // The revision moves for failed statements too; the watches then simply reread.
    ++m_revision;
    return status;
}

Result<QList<restrictions::ProgramRule>> RestrictionStore::programs()
{
    const Result<Rows> rows = m_db.query(QStringLiteral("SELECT Aplicacio, MaxExe FROM Aplicacions ORDER BY rowid"));
    if (!rows) {
        return Result<QList<restrictions::ProgramRule>>::failure(rows.error());
    }
    QList<restrictions::ProgramRule> result;
    result.reserve(rows.value().size());
    for (const Row &row : rows.value()) {
        // Column 0 becomes the name and column 1 the limit. A null or non-numeric MaxExe becomes 0
        // through toLongLong, which sets no limit.
        result.append({row.value(0).toString(), row.value(1).toLongLong()});
    }
    return result;
}

Status RestrictionStore::addProgram(const QString &name, const QString &count)
{
    const auto maxExe = wholeNumber(count);
    // A rejected count returns before any statement runs, so the revision stays as it was.
    if (!maxExe) {
        return Status::failure(QStringLiteral("the count \"%1\" is not a whole number").arg(count));
    }
    return changed(m_db.exec(
        QStringLiteral("INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES (?, ?)"), {name, QVariant(*maxExe)}));
}

Status RestrictionStore::editProgram(const QString &was, const QString &name, const QString &count)
{
    const auto maxExe = wholeNumber(count);
    if (!maxExe) {
        return Status::failure(QStringLiteral("the count \"%1\" is not a whole number").arg(count));
    }
    // The WHERE clause matches every row with the old name, so duplicate rows all change together.
    // The same holds for removeProgram and the caption edits.
    return changed(m_db.exec(QStringLiteral("UPDATE Aplicacions SET Aplicacio = ?, MaxExe = ? WHERE Aplicacio = ?"),
        {name, QVariant(*maxExe), was}));
}

Status RestrictionStore::removeProgram(const QString &name)
{
    return changed(m_db.exec(QStringLiteral("DELETE FROM Aplicacions WHERE Aplicacio = ?"), {name}));
}

Result<QStringList> RestrictionStore::captions()
{
    const Result<Rows> rows = m_db.query(QStringLiteral("SELECT caption FROM Captions ORDER BY rowid"));
    if (!rows) {
        return Result<QStringList>::failure(rows.error());
    }
    QStringList result;
    result.reserve(rows.value().size());
    for (const Row &row : rows.value()) {
        result.append(row.value(0).toString());
    }
    return result;
}

Status RestrictionStore::addCaption(const QString &caption)
{
    return changed(m_db.exec(QStringLiteral("INSERT INTO Captions (caption) VALUES (?)"), {caption}));
}

Status RestrictionStore::editCaption(const QString &was, const QString &caption)
{
    return changed(m_db.exec(QStringLiteral("UPDATE Captions SET caption = ? WHERE caption = ?"), {caption, was}));
}

Status RestrictionStore::removeCaption(const QString &caption)
{
    return changed(m_db.exec(QStringLiteral("DELETE FROM Captions WHERE caption = ?"), {caption}));
}

void RestrictionStore::removeRetiredWatcher(const QString &controllerFolder)
{
    // Goes through changed() like any edit, so the watches reread the table.
    const Status removed = changed(m_db.exec(
        QStringLiteral("DELETE FROM Aplicacions WHERE Aplicacio = ?"), {QString::fromLatin1(RetiredWatcher)}));
    if (!removed) {
        qCInfo(lcRestrictionStore).noquote() << "the retired watcher's row stays:" << removed.error();
    }
    // Only the file in the controller's own folder; a link there goes, not what it points to.
    const QString file = QDir(controllerFolder).filePath(QString::fromLatin1(RetiredWatcher).toLower());
    // exists() follows a link, so a dangling link reports false; isSymLink catches that case, so
    // the link is removed as well.
    if (QFileInfo(file).exists() || QFileInfo(file).isSymLink()) {
        if (QFile::remove(file)) {
            qCInfo(lcRestrictionStore).noquote() << "removed the retired watcher" << file;
        } else {
            qCInfo(lcRestrictionStore).noquote() << "cannot remove the retired watcher" << file;
        }
    }
}

} // namespace tavolin
