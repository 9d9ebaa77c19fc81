#include "common/funcions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>

Q_LOGGING_CATEGORY(lcFolders, "tavolin.folders")

namespace tavolin {

namespace {

void makeWritable(const QString &path, bool isDir)
{
    QFile::Permissions p = QFile::permissions(path);
    QFile::Permissions wanted = p | QFile::WriteOwner | QFile::ReadOwner;
    if (isDir) {
        wanted |= QFile::ExeOwner;
    }
    if (wanted != p) {
        QFile::setPermissions(path, wanted);
    }
}

// Deletes what is inside `folder`; never follows a link.
void emptyFolder(const QString &folder, FolderCleanReport &report)
{
    makeWritable(folder, true);
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            // Removes the link itself; its target is never touched.
            if (QFile::remove(path)) {
                ++report.removed;
            } else {
                ++report.failed;
                qCWarning(lcFolders) << "could not remove link" << path;
            }
        } else if (entry.isDir()) {
            emptyFolder(path, report);
            if (QDir().rmdir(path)) {
                ++report.removed;
            } else {
                ++report.failed;
                qCWarning(lcFolders) << "could not remove folder" << path;
            }
        } else {
            makeWritable(path, false);
            if (QFile::remove(path)) {
                ++report.removed;
            } else {
                ++report.failed;
                qCWarning(lcFolders) << "could not remove file" << path;
            }
        }
    }
}

bool refuse(const QString &folder, FolderCleanReport &report)
{
    if (isProtectedFolder(folder)) {
        report.refused = true;
        qCWarning(lcFolders) << "refused to empty" << folder;
        return true;
    }
    return false;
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
        const QFileInfoList entries = QDir(source.absoluteFilePath())
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries) {
            ok = copyInto(entry, target) && ok;
        }
        return ok;
    }
    if (QFileInfo::exists(target)) {
        makeWritable(target, false);
        QFile::remove(target);
    }
    return QFile::copy(source.absoluteFilePath(), target);
}

} // namespace

bool isProtectedFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty() || QDir::isRelativePath(folder)) {
        return true;
    }
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        return true;
    }
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (clean == QLatin1String("/")) {
        return true;
    }
    const QString parent = QFileInfo(clean).path();
    if (clean == QDir::cleanPath(QDir::homePath()) || clean == QLatin1String("/root") || parent == QLatin1String("/home")) {
        return true;
    }
    return false;
}

FolderCleanReport BuidaCarpeta(const QString &folder)
{
    FolderCleanReport report;
    if (refuse(folder, report)) {
        return report;
    }
    if (!QFileInfo(folder).isDir()) {
        return report;
    }
    emptyFolder(folder, report);
    return report;
}

FolderCleanReport EsborraCarpeta(const QString &folder)
{
    FolderCleanReport report = BuidaCarpeta(folder);
    if (report.refused || !QFileInfo(folder).isDir()) {
        return report;
    }
    if (QDir().rmdir(folder)) {
        ++report.removed;
    } else {
        ++report.failed;
        qCWarning(lcFolders) << "could not remove folder" << folder;
    }
    return report;
}

bool CopiaElement(const QString &item, const QString &targetFolder)
{
    const QFileInfo source(item);
    if (!source.exists() && !source.isSymLink()) {
        return false;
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
    if (key.isDigit() || key == QLatin1Char(',') || key == QLatin1Char('\b')) {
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
