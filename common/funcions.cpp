#include "common/funcions.h"

#include "platform/FileCopy.h"
#include "platform/FolderWipe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcFolders, "tavolin.folders")

namespace tavolin {

namespace {

bool refuse(const QString &folder, FolderCleanReport &report)
{
    if (isProtectedFolder(folder)) {
        report.refused = true;
        qCWarning(lcFolders) << "refused to empty" << folder;
        return true;
    }
    return false;
}

// "/", the folders right under it ("/home", "/usr", ...) and home folders.
bool isSystemOrHome(const QString &cleanPath)
{
    if (cleanPath == QLatin1String("/")) {
        return true;
    }
    const QString parent = QFileInfo(cleanPath).path();
    if (parent == QLatin1String("/") || parent == QLatin1String("/home")) {
        return true;
    }
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    return cleanPath == home || (!canonicalHome.isEmpty() && cleanPath == canonicalHome);
}

// The path with every link resolved, also when its last parts do not exist yet.
QString resolvedPath(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : QLatin1Char('/') + rest);
        existing = QFileInfo(existing).path();
    }
    const QString base = QFileInfo(existing).canonicalFilePath();
    return rest.isEmpty() ? base : QDir::cleanPath(base + QLatin1Char('/') + rest);
}

bool copyInto(const QFileInfo &source, const QString &targetFolder)
{
    const QString target = QDir(targetFolder).filePath(source.fileName());
    if (source.isSymLink()) {
        QFile::remove(target);
        return QFile::link(source.symLinkTarget(), target);
    }
    if (source.isDir()) {
        if (!QDir().mkpath(target)) {
            return false;
        }
        bool ok = true;
        const QFileInfoList entries =
            QDir(source.absoluteFilePath())
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            ok = copyInto(entry, target) && ok;
        }
        return ok;
    }
    const QFileInfo existing(target);
    if (existing.exists() || existing.isSymLink()) {
        // Copying a file onto itself: removing the target would lose it.
        if (!existing.isSymLink() && existing.canonicalFilePath() == source.canonicalFilePath()) {
            return true;
        }
        // Removing needs only write access to the folder. The file's own mode is
        // left alone: it may be shared through a hard link with a file outside the
        // customer's folders. A link goes as a link.
        QFile::remove(target);
    }
    const Status copied = copyFile(source.absoluteFilePath(), target);
    if (!copied) {
        qCWarning(lcFolders) << copied.error();
    }
    return copied.ok();
}

} // namespace

bool isProtectedFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder)) {
        return true;
    }
    // Cleaned first: "link/" and "link/." name the link's target, and QFileInfo
    // would not see the link in them.
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    if (info.isSymLink()) {
        return true;
    }
    // A link among the parent folders may lead anywhere: the folder it reaches
    // counts too.
    const QString canonical = info.canonicalFilePath();
    return isSystemOrHome(clean) || (!canonical.isEmpty() && isSystemOrHome(canonical));
}

namespace {

FolderCleanReport clean(const QString &folder, WipeMode mode)
{
    FolderCleanReport report;
    if (refuse(folder, report)) {
        return report;
    }
    if (!QFileInfo(folder).isDir()) {
        return report;
    }
    const FolderWipeCounts counts = wipeFolder(folder, mode);
    report.removed = counts.removed;
    report.failed = counts.failed;
    return report;
}

} // namespace

FolderCleanReport BuidaCarpeta(const QString &folder)
{
    return clean(folder, WipeMode::Contents);
}

FolderCleanReport EsborraCarpeta(const QString &folder)
{
    return clean(folder, WipeMode::ContentsAndFolder);
}

bool CopiaElement(const QString &item, const QString &targetFolder)
{
    // Cleaned, so that "folder/" copies the folder and not only what is inside
    // it.
    const QFileInfo source(QDir::cleanPath(item));
    if (!source.exists() && !source.isSymLink()) {
        return false;
    }
    if (source.isDir() && !source.isSymLink()) {
        // A folder copied into itself or into one of its subfolders would never
        // end.
        const QString from = source.canonicalFilePath();
        const QString into = resolvedPath(targetFolder);
        if (into == from || into.startsWith(from + QLatin1Char('/'))) {
            qCWarning(lcFolders) << "refused to copy" << item << "into itself:" << targetFolder;
            return false;
        }
    }
    if (!QDir().mkpath(targetFolder)) {
        return false;
    }
    const bool ok = copyInto(source, targetFolder);
    if (!ok) {
        qCWarning(lcFolders) << "could not copy everything of" << item << "into" << targetFolder;
    }
    return ok;
}

QString NomOrdinador()
{
    return QSysInfo::machineHostName();
}

std::optional<QChar> TeclaDecimal(QChar key)
{
    // ASCII digits only: other scripts' digits pass isDigit() but no number
    // parser takes them.
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char(',') || key == QLatin1Char('\b')) {
        return key;
    }
    if (key == QLatin1Char('.')) {
        return QLatin1Char(',');
    }
    return std::nullopt;
}

QString ValorPerDefecte(const std::optional<QString> &value, const std::optional<QString> &fallback)
{
    if (value) {
        return *value;
    }
    return fallback.value_or(QString());
}

qint64 MidaFitxer(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        return -1;
    }
    return info.size();
}

} // namespace tavolin
