#pragma once

#include "common/Money.h"

#include <array>

namespace tavolin {

// A happy-hour band by time of day. Times are milliseconds from midnight; a band whose start is
// after its end would cross midnight and never applies. A percent of 0 switches the band off.
struct TimeBand
{
    qint64 startMsecs = 0;
    qint64 endMsecs = 0;
    Money percent;
};

// A happy-hour band by amount paid, in currency units. A zero in any field switches it off.
struct AmountBand
{
    Money low;
    Money high;
    Money percent;
};

// The console's happy-hour settings, as they stand at the moment of a payment.
struct BonusSettings
{
    static constexpr int Bands = 4;

    bool timeMode = false; // rbBonificacioHoras
    std::array<TimeBand, Bands> timeBands; // datHoraInici/datHoraFi/rxBonHora 1..4
    bool amountMode = false; // rbBonificacioMonedes
    std::array<AmountBand, Bands> amountBands; // rxMonInici/rxMonFi/rxBonMon 1..4
};

// The amount after the happy-hour bonus, or 0 when no bonus applies. Time mode wins over amount
// mode. A time band applies strictly inside its start and end (the instants themselves are
// outside it); an amount band applies from low to high, both included. Of several applying bands
// the highest-numbered one counts.
Money CalculaBonificacio(const BonusSettings &settings, qint64 timeOfDayMsecs, Money amount);

} // namespace tavolin
