#pragma once

#include "common/Result.h"

#include <QString>

namespace tavolin {

// Copies the regular file `source` to `target`, which must not exist yet: a file, a folder or a
// symbolic link already there is refused (the link is never followed), so the caller removes what
// it means to replace. The data is copied inside the kernel where the file system allows it. The
// copy gets the source's permission bits (rwx only, never set-user-id) and its access and
// modification times. On any failure the partial copy is removed.
Status copyFile(const QString &source, const QString &target);

} // namespace tavolin
