#include "kiosk/Bonificacio.h"

namespace tavolin {

Money CalculaBonificacio(const BonusSettings &settings, qint64 timeOfDayMsecs, Money amount)
{
    Money result;
    if (settings.timeMode) {
        // Whole milliseconds: "strictly after start and before end" leaves the instants out.
        for (const TimeBand &band : settings.timeBands) {
            if (!band.percent.isZero() && timeOfDayMsecs > band.startMsecs && timeOfDayMsecs < band.endMsecs) {
                result = amount + amount.percent(band.percent);
            }
        }
        return result;
    }
    if (settings.amountMode) {
        for (const AmountBand &band : settings.amountBands) {
            if (!band.low.isZero() && !band.high.isZero() && !band.percent.isZero() && band.low <= amount &&
                amount <= band.high) {
                result = amount + amount.percent(band.percent);
            }
        }
    }
    return result;
}

} // namespace tavolin
