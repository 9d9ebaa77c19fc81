#pragma once

#include <QString>

namespace tavolin {

struct FolderWipeCounts
{
    int removed = 0; // files, links and folders deleted
    int failed = 0; // items that could not be deleted; each is logged
};

enum class WipeMode {
    Contents, // the folder stays, empty
    ContentsAndFolder, // the folder goes too
};

// Deletes everything inside `folder` by descriptors: each folder is opened from the one above it
// without following links, and each name is passed as the bytes on disk. Depth is not bounded by
// the path limit, names need not be valid text, a link is removed as a link and its target never
// touched. Files are deleted as they are: only folders inside the tree get their mode widened
// (owner read, write and search), since deleting an entry needs write access to its folder and a
// file's mode may be shared with a file outside through a hard link. The walk goes on past items
// it cannot delete and stops if a folder is moved out from under it.
//
// The caller decides whether `folder` may be wiped at all (see BuidaCarpeta).
FolderWipeCounts wipeFolder(const QString &folder, WipeMode mode);

} // namespace tavolin
