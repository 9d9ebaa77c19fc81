#pragma once

#include <QTime>

#include <span>

namespace tavolin {

// One of the console's two daily restart times, and whether it is switched on.
struct RestartSlot
{
    bool enabled = false;
    QTime time;
};

enum class DailyRestartAction {
    None,
    RestartNow,
    // The time came while a customer had credit: restart once the credit has run out.
    MarkPending,
};

// The daily-restart rule, checked every few seconds: a switched-on slot whose hour and minute
// are now's restarts the computer at once on an idle terminal and waits for the end of the
// session otherwise. A restart left pending runs at the first check without credit. With no
// slot switched on nothing happens, a pending one included.
DailyRestartAction dailyRestart(std::span<const RestartSlot> slots, QTime now, bool hasCredit, bool pending);

} // namespace tavolin
