#pragma once

#include "common/Result.h"

#include <QString>

namespace tavolin {

// Puts `from` in the place of `to` in one step: when `to` exists the two are exchanged
// atomically (so `from` then holds what `to` held), otherwise `from` is renamed to `to`. Both
// must be in the same file system. A crash leaves one or the other in place, never neither.
Status exchangeOrRename(const QString &from, const QString &to);

} // namespace tavolin
