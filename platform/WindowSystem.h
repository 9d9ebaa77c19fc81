#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>

namespace tavolin {

struct TopLevelWindow
{
    quint64 id = 0;
    QString title;
    bool visible = false;
    qint64 pid = 0; // 0 when unknown
};

// The desktop's top-level windows: list, polite close, stacking and the taskbar entry.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;
    virtual QList<TopLevelWindow> topLevelWindows() const = 0;
    // Asks the window to close (WM_DELETE_WINDOW where supported) and waits at most
    // `timeoutMsecs` for it to go away. Returns failure when it is still there.
    virtual Status closeWindow(quint64 id, int timeoutMsecs) = 0;
    // Keeps `id` above (or below) the other windows.
    virtual Status raise(quint64 id, bool alwaysOnTop) = 0;
    virtual Status lower(quint64 id) = 0;
    // Removes the window's entry from taskbars and pagers.
    virtual Status hideFromTaskbar(quint64 id) = 0;
};

// For the offscreen platform: there are no windows.
class NoWindowSystem final : public WindowSystem
{
public:
    QList<TopLevelWindow> topLevelWindows() const override { return {}; }
    Status closeWindow(quint64, int) override { return {}; }
    Status raise(quint64, bool) override { return {}; }
    Status lower(quint64) override { return {}; }
    Status hideFromTaskbar(quint64) override { return {}; }
};

} // namespace tavolin
