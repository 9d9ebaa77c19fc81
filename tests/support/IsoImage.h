#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace tavolin::test {

// Which of an image's name trees to read back.
enum class IsoNames { RockRidge, Joliet };

// Extracts the whole image into `into` with the xorriso program (-osirrox), reading the
// chosen name tree. Returns the program's output on failure, an empty text on success.
QString extractImage(const QString &image, const QString &into, IsoNames names);

// Every item of a folder, hidden ones included: relative path -> bytes of a file, or "<dir>".
QMap<QString, QByteArray> folderTree(const QString &folder);

// Writes `bytes` pseudo-random bytes to `path` (creating folders), the same for the same seed.
bool writeRandomFile(const QString &path, qint64 bytes, quint32 seed = 1);

} // namespace tavolin::test
