#pragma once

#include "common/Result.h"

namespace tavolin {

// The desktop lock's switches. Each blocks one way out of the kiosk while it is on.
enum class LockSwitch {
    ReplaceStartmenu,
    noAltTab,
    noAltEsc,
    noCtrlEsc,
    noWinkeys,
    noRButton,
    noAppkey,
    noAltF4,
    noDesktop,
    noStartbutton,
    noTaskbar,
    noTaskTray,
    noTaskLinks,
    noAltReturn,
};

class DesktopLock
{
public:
    virtual ~DesktopLock() = default;
    virtual Status set(LockSwitch which, bool on) = 0;
    virtual bool isOn(LockSwitch which) const = 0;
    // The lock's test for an NT-based system; every supported system here answers true.
    virtual bool isNtBased() const { return true; }
};

} // namespace tavolin
