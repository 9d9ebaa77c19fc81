#pragma once

#include "common/Result.h"

#include <array>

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

constexpr int LockSwitchCount = int(LockSwitch::noAltReturn) + 1;

// The switch's name, for the log.
constexpr const char *lockSwitchName(LockSwitch which)
{
    constexpr std::array<const char *, LockSwitchCount> names = {"ReplaceStartmenu", "noAltTab", "noAltEsc",
        "noCtrlEsc", "noWinkeys", "noRButton", "noAppkey", "noAltF4", "noDesktop", "noStartbutton", "noTaskbar",
        "noTaskTray", "noTaskLinks", "noAltReturn"};
    return names.at(int(which));
}

class DesktopLock
{
public:
    virtual ~DesktopLock() = default;
    // Failure means the switch is recorded as set but could not be fully enforced.
    virtual Status set(LockSwitch which, bool on) = 0;
    virtual bool isOn(LockSwitch which) const = 0;
    // The lock's test for an NT-based system; every supported system here answers true.
    virtual bool isNtBased() const { return true; }
};

// Where there is no display: remembers the switches and blocks nothing.
class NoDesktopLock final : public DesktopLock
{
public:
    Status set(LockSwitch which, bool on) override
    {
        m_on.at(int(which)) = on;
        return {};
    }
    bool isOn(LockSwitch which) const override { return m_on.at(int(which)); }

private:
    std::array<bool, LockSwitchCount> m_on{};
};

} // namespace tavolin
