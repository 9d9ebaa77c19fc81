#include "menus/MenuLauncher.h"

#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMenuLauncher, "tavolin.menus.launcher")

namespace tavolin::menulauncher {

namespace {

bool readsAsOption(const QString &word)
{
    return word.startsWith(QLatin1Char('-'));
}

} // namespace

bool openPage(Platform &platform, const QString &address)
{
    const QString page = address.trimmed();
    if (page.isEmpty()) {
        return false;
    }
    if (readsAsOption(page)) {
        qCWarning(lcMenuLauncher) << "refused an address that would read as a browser option";
        return false;
    }
    return bool(startBrowser(platform, {page}));
}

bool startProgram(
    Platform &platform, const QString &program, const QString &workingFolder, const QString &defaultFolder)
{
    const QString text = program.trimmed();
    if (text.isEmpty()) {
        return false;
    }
    if (readsAsOption(text)) {
        qCWarning(lcMenuLauncher) << "refused a program that would read as an option:" << text;
        return false;
    }
    const QString folder = workingFolder.trimmed().isEmpty() ? defaultFolder : workingFolder.trimmed();
    const QFileInfo path(text);
    if (path.isAbsolute() && path.exists()) {
        const QString target = path.absoluteFilePath();
        if (path.isDir()) {
            return bool(
                platform.shell->runCommand(platform.config.fileManagerCommand(), {target}, folder, WindowMode::Normal));
        }
        if (!path.isExecutable()) {
            return bool(
                platform.shell->runCommand(platform.config.editorCommand(), {target}, folder, WindowMode::Normal));
        }
        return bool(platform.shell->start(target, {}, folder, WindowMode::Normal));
    }
    QStringList words = expandCommandLine(text, {});
    if (words.isEmpty() || readsAsOption(words.first())) {
        return false;
    }
    const QString name = words.takeFirst();
    return bool(platform.shell->start(name, words, folder, WindowMode::Normal));
}

QString picturePath(const QString &controllerFolder, const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    const QFileInfo info(QDir(controllerFolder), text);
    return info.isFile() ? info.absoluteFilePath() : QString();
}

} // namespace tavolin::menulauncher
