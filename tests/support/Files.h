#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tavolin::test {

// Writes `path` with `contents`, making the folders above it first.
inline bool writeFileMakingFolders(const QString &path, const QByteArray &contents = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(contents) == contents.size();
}

} // namespace tavolin::test
