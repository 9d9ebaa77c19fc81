#pragma once

#include <QString>

namespace tavolin {

// Windows that survive the end of a session: the title, trimmed and in lower case, is empty,
// "tavolin" (the controller's own windows), "frmcontrolat" or "controltavolin" (the watchdog's).
bool isKeptWindowTitle(const QString &title);

// The window watch's test: the title, in lower case, contains the caption in lower case.
// An empty title or an empty caption never matches.
bool windowTitleMatches(const QString &title, const QString &caption);

} // namespace tavolin
