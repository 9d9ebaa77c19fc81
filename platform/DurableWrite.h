#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QString>

namespace tavolin {

// Replaces a file's contents so that a crash or a power cut leaves either the old or the new
// file, never a torn one: temporary file in the same folder, fsync, rename, fsync of the folder.
// A new file gets mode 0600 when `ownerOnly`, else 0644; an existing file keeps its mode
// (narrowed to 0600 when `ownerOnly`).
Status writeFileDurably(const QString &path, const QByteArray &bytes, bool ownerOnly);
// The same replacement without the flushes: readers see the old or the new file whole, but after
// a power cut the old one may come back. For copies of data whose truth lives elsewhere.
Status replaceFileContents(const QString &path, const QByteArray &bytes, bool ownerOnly);

} // namespace tavolin
