#pragma once

#include "platform/WindowSystem.h"

#include <QByteArray>

#include <memory>

namespace tavolin {

// The top-level windows of an X display run by an EWMH window manager, over a connection of
// its own. Window ids are X window ids, so a Qt window's winId() can be passed in.
class X11WindowSystem final : public WindowSystem
{
public:
    // Connects to `displayName` ($DISPLAY when empty); fails when no display is reachable.
    static Result<std::unique_ptr<X11WindowSystem>> open(const QByteArray &displayName = {});
    ~X11WindowSystem() override;

    // The window manager's clients (topmost first when it publishes its stacking list). The
    // pid comes from the X server (X-Resource extension) where it can tell, else from the
    // window's own _NET_WM_PID.
    QList<TopLevelWindow> topLevelWindows() const override;
    // WM_DELETE_WINDOW when the window takes part in that protocol, else _NET_CLOSE_WINDOW to
    // the window manager. Blocks the calling thread for at most `timeoutMsecs`. Gone means
    // destroyed or withdrawn (no longer among the window manager's clients).
    Status closeWindow(quint64 id, int timeoutMsecs) override;
    // Through _NET_WM_STATE (above/below) and _NET_RESTACK_WINDOW; a window that is not
    // mapped yet gets the state property set directly, for the window manager to read on map.
    Status raise(quint64 id, bool alwaysOnTop) override;
    Status lower(quint64 id) override;
    // _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER.
    Status hideFromTaskbar(quint64 id) override;
    bool isViewable(quint64 id) const override;

private:
    class Private;
    explicit X11WindowSystem(std::unique_ptr<Private> d);
    std::unique_ptr<Private> m_d;
};

} // namespace tavolin
