#include "kiosk/DailyRestart.h"

namespace tavolin {

DailyRestartAction dailyRestart(std::span<const RestartSlot> slots, QTime now, bool hasCredit, bool pending)
{
    bool anySlot = false;
    bool due = false;
    for (const RestartSlot &slot : slots) {
        if (!slot.enabled) {
            continue;
        }
        anySlot = true;
        // Whole minutes: the check runs several times within the minute, seconds never match.
        if (slot.time.hour() == now.hour() && slot.time.minute() == now.minute()) {
            due = true;
        }
    }
    if (!anySlot) {
        return DailyRestartAction::None;
    }
    if (due) {
        return hasCredit ? DailyRestartAction::MarkPending : DailyRestartAction::RestartNow;
    }
    return pending && !hasCredit ? DailyRestartAction::RestartNow : DailyRestartAction::None;
}

} // namespace tavolin
