#pragma once

#include "platform/DesktopLock.h"

#include <QByteArray>

#include <memory>

namespace tavolin {

// The desktop lock of an X display: each switch that blocks keys or the right button holds
// passive grabs on the root window, on a connection of its own, and drops what they catch.
//
// noAltTab: Alt+Tab, Alt+Shift+Tab; noAltEsc: Alt+Escape; noCtrlEsc: Ctrl+Escape;
// noWinkeys: Super_L, Super_R; noAppkey: Menu; noAltF4: Alt+F4; noAltReturn: Alt+Return
// (key grabs hold whatever the state of NumLock, CapsLock and ScrollLock; the Super and Menu
// keys with any modifiers); noRButton: the right button with any modifiers.
//
// A passive grab on the root window comes first for the whole screen: while noRButton is on,
// right clicks into other programs' windows are caught as well, not only those on the desktop.
// Only one client can hold a given grab: a combination that the window manager binds (openbox
// binds Alt+Tab, Alt+Escape and Alt+F4 by default) cannot be taken, and set() reports it.
//
// ReplaceStartmenu, noDesktop, noStartbutton, noTaskbar, noTaskTray and noTaskLinks are only
// remembered: the kiosk's own bar stands in for a panel, and there is nothing to grab for them.
//
// The grabs live as long as the connection: they end with this object or with the process.
// Events are read on the thread that opened the lock, through its event loop.
class X11DesktopLock final : public DesktopLock
{
public:
    // Connects to `displayName` ($DISPLAY when empty); fails when no display is reachable.
    static Result<std::unique_ptr<X11DesktopLock>> open(const QByteArray &displayName = {});
    ~X11DesktopLock() override;

    Status set(LockSwitch which, bool on) override;
    bool isOn(LockSwitch which) const override;
    bool isNtBased() const override { return true; }

    // Key and button presses caught and dropped so far.
    int blockedCount() const;

private:
    class Private;
    explicit X11DesktopLock(std::unique_ptr<Private> d);
    std::unique_ptr<Private> m_d;
};

} // namespace tavolin
