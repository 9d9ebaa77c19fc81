#pragma once

#include "common/Money.h"
#include "kiosk/Bonificacio.h"
#include "kiosk/CoinMessages.h"

#include <optional>

namespace tavolin {

// What one coin message is worth.
struct CoinCredit
{
    int steps = 0; // count - 100, or 0
    Money amount; // 0.1 × steps × factor: what the takings counters grow by
    Money bonusAmount; // the amount after the happy-hour bonus, 0 when none applies
    qint64 creditMsecs = 0; // time bought, in whole milliseconds
};

// The worth of a payment message. A missing or unparsable conversion factor counts as 1.
// minutesPerUnit is the price ("dura"); the credit is the bonus amount if there is one (it
// replaces the amount, it is not added to it), else the amount, times minutesPerUnit minutes,
// rounded once to the nearest millisecond. A negative price buys nothing rather than taking time.
//
// This is the day-fraction formula HoresPerUnitat / 10 × 0.25 × steps / 6 with
// HoresPerUnitat = dura / 60: that is dura × steps / 14400 days, and × 86 400 000 ms a day it is
// exactly (0.1 × steps) × dura × 60 000 ms, here without binary rounding on the way.
CoinCredit computeCredit(const CoinMessage &message, std::optional<Money> conversionFactor, Money minutesPerUnit,
    const BonusSettings &bonus, qint64 timeOfDayMsecs);

} // namespace tavolin
