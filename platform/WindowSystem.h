#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>

namespace tavolin {

struct TopLevelWindow
{
    quint64 id = 0;
    QString title; // as the window gives it, blanks included
    bool visible = false;
    qint64 pid = 0; // 0 when unknown
};

// The desktop's top-level windows: list, polite close, stacking and the taskbar entry.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;
    // The managed top-level windows, topmost first where the window manager tells the order.
    virtual QList<TopLevelWindow> topLevelWindows() const = 0;
    // Asks the window to close (WM_DELETE_WINDOW where supported) and waits at most
    // `timeoutMsecs` for it to go away. Returns failure when it is still there, or when `id`
    // is not a top-level window. A window that is already gone counts as closed.
    virtual Status closeWindow(quint64 id, int timeoutMsecs) = 0;
    // Brings `id` to the top of the window order; with `alwaysOnTop` it stays above the
    // ordinary windows, without it it becomes an ordinary window again.
    virtual Status raise(quint64 id, bool alwaysOnTop) = 0;
    // Puts `id` at the bottom of the window order, below the ordinary windows.
    virtual Status lower(quint64 id) = 0;
    // Removes the window's entry from taskbars and pagers.
    virtual Status hideFromTaskbar(quint64 id) = 0;
    // Whether `id` is mapped and could be seen (it may be covered). A window that the window
    // manager iconified, or that another client unmapped, is not.
    virtual bool isViewable(quint64 id) const = 0;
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
    bool isViewable(quint64) const override { return true; }
};

} // namespace tavolin
