#include "app/ControllerFolder.h"

#include "platform/PlatformConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcControllerFolder, "tavolin.folder")

namespace tavolin {

namespace {

// The entries of the program's folder that hold state the kiosk writes.
bool isWritableState(const QString &name)
{
    return name == QLatin1String("infoTavolin.ini") || name == QLatin1String("BD") || name == QLatin1String("ftp");
}

bool exists(const QString &path)
{
    // A dangling link exists too: it is the operator's, not ours to replace.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

Status makeFolder(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        return {};
    }
    if (!QDir().mkpath(path)) {
        return Status::failure(QStringLiteral("cannot create the folder %1").arg(path));
    }
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    return {};
}

Status copyFile(const QString &from, const QString &to)
{
    if (exists(to)) {
        return {};
    }
    if (!QFile::copy(from, to)) {
        return Status::failure(QStringLiteral("cannot copy %1 to %2").arg(from, to));
    }
    // The copy of a root-owned, read-only delivered file must be writable by the kiosk, and no one
    // else's to read: the settings file comes to hold the FTP and mail passwords.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    qCInfo(lcControllerFolder) << "copied the delivered" << QFileInfo(to).fileName();
    return {};
}

Status linkTo(const QString &target, const QString &link)
{
    if (exists(link)) {
        return {};
    }
    if (!QFile::link(target, link)) {
        return Status::failure(QStringLiteral("cannot link %1 to %2").arg(link, target));
    }
    return {};
}

// Prepares `to` from `from`. Inside a folder of state every file is copied and every folder made,
// except programs, which stay the package's and are linked; at the top only the state entries
// are copied and everything else is linked.
Status prepareFolder(const QString &from, const QString &to, bool insideState)
{
    if (Status made = makeFolder(to); !made) {
        return made;
    }
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        Status step;
        if (!insideState && !isWritableState(entry.fileName())) {
            step = linkTo(entry.absoluteFilePath(), target);
        } else if (entry.isDir()) {
            step = prepareFolder(entry.absoluteFilePath(), target, true);
        } else if (entry.isExecutable()) {
            step = linkTo(entry.absoluteFilePath(), target);
        } else {
            step = copyFile(entry.absoluteFilePath(), target);
        }
        if (!step) {
            return step;
        }
    }
    return {};
}

} // namespace

QString controllerFolderFor(const QString &programFolder)
{
    const QString dataFolder = PlatformConfig(programFolder).dataFolder();
    if (dataFolder.isEmpty() || QDir(dataFolder) == QDir(programFolder)) {
        return programFolder;
    }
    if (Status prepared = prepareDataFolder(programFolder, dataFolder); !prepared) {
        // The kiosk still starts: what is there may be enough, and the operator reads why.
        qCCritical(lcControllerFolder) << "the data folder is not complete:" << prepared.error();
    }
    return dataFolder;
}

Status prepareDataFolder(const QString &programFolder, const QString &dataFolder)
{
    return prepareFolder(QFileInfo(programFolder).absoluteFilePath(), dataFolder, false);
}

} // namespace tavolin
