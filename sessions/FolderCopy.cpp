/*
 * Lists the entries directly inside a folder and copies them one by one into another folder with
 * CopiaElement. A progress callback runs after each item, so a caller can drive a gauge or stop
 * the copy. An item that fails is logged and the copy goes on; a missing source folder, or a
 * callback that returns false, ends the copy with false.
 */
#include "sessions/FolderCopy.h"

#include "common/funcions.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFolderCopy, "tavolin.sessions.copy")

namespace tavolin::sessions {

QStringList folderItems(const QString &folder)
{
    QStringList items;
    // Hidden and system entries are included and "." and ".." left out; folders come first, then
    // the rest, each group sorted by name.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    items.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        items.append(entry.absoluteFilePath());
    }
    return items;
}

bool copyFolderItems(const QString &from, const QString &to, const std::function<bool(int, int)> &progress)
{
    if (!QFileInfo(from).isDir()) {
        qCWarning(lcFolderCopy) << "there is no folder to copy at" << from;
        return false;
    }
    const QStringList items = folderItems(from);
    bool ok = true;
    for (int i = 0; i < items.size(); ++i) {
        // A failed item only marks the result, so later items are still tried.
        if (!CopiaElement(items.at(i), to)) {
            qCWarning(lcFolderCopy) << "could not copy" << items.at(i) << "into" << to;
            ok = false;
        }
        // With three items the calls are (1,3), (2,3), (3,3); an empty folder never calls progress
        // and returns true.
        if (progress && !progress(i + 1, int(items.size()))) {
            return false;
        }
    }
    return ok;
}

} // namespace tavolin::sessions
