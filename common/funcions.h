#pragma once

#include <QString>

#include <optional>

class QKeyEvent;

namespace tavolin {

struct FolderCleanReport
{
    int removed = 0;
    int failed = 0; // items that could not be deleted; each is logged
    bool refused = false; // the folder was refused as a whole (root, home, relative, empty, link)
};

// Deletes every file and subfolder inside `folder`, hidden and read-only items included, and
// keeps the folder. It goes on past items it cannot delete (a customer's file must not be left
// for the next one because of another file) and logs them. It refuses "/", the folders right under
// it, a home folder itself, an empty or relative path and a folder that is a symbolic link (also
// when spelt "link/"); links inside the folder are removed as links, their targets never touched.
FolderCleanReport BuidaCarpeta(const QString &folder);
// The same, then removes the folder itself.
FolderCleanReport EsborraCarpeta(const QString &folder);
// Copies a file or a folder (recursively) into `targetFolder`, creating folders as needed and
// replacing files of the same name. Returns false when anything could not be copied, and refuses
// to copy a folder into itself or into one of its subfolders.
bool CopiaElement(const QString &item, const QString &targetFolder);
// The computer name, empty when it cannot be read.
QString NomOrdinador();
// Filter of decimal fields: ASCII digits, ',' and backspace pass; '.' becomes ','; anything else is
// dropped (nullopt). Returns the character to insert, or '\b' for backspace.
std::optional<QChar> TeclaDecimal(QChar key);
// The value, or the fallback when the value is null; an empty text when both are null.
QString ValorPerDefecte(const std::optional<QString> &value, const std::optional<QString> &fallback);
// Size of a file in bytes, or -1 when it does not exist.
qint64 MidaFitxer(const QString &path);

// True when the path must never be emptied or removed (see BuidaCarpeta).
bool isProtectedFolder(const QString &folder);

} // namespace tavolin
