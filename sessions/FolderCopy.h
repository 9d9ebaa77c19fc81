#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tavolin::sessions {

// The items directly inside `folder` (folders, files and hidden items), as full paths.
QStringList folderItems(const QString &folder);

// Copies every item of `from` into `to`, one item at a time, calling `progress(done, total)` after
// each. Goes on past an item that cannot be copied and returns false when any could not; a
// progress call that returns false stops the copy (and the result is false).
bool copyFolderItems(const QString &from, const QString &to, const std::function<bool(int, int)> &progress = {});

} // namespace tavolin::sessions
