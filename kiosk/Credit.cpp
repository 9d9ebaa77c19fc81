#include "kiosk/Credit.h"

namespace tavolin {

namespace {

const Money StepValue = Money::fromRaw(Money::Scale / 10); // 0.1 currency unit
constexpr qint64 MsecsPerMinute = 60'000;

} // namespace

CoinCredit computeCredit(const CoinMessage &message, std::optional<Money> conversionFactor, Money minutesPerUnit,
    const BonusSettings &bonus, qint64 timeOfDayMsecs)
{
    CoinCredit credit;
    credit.steps = message.steps();
    credit.amount = StepValue * credit.steps * conversionFactor.value_or(Money::fromUnits(1));
    credit.bonusAmount = CalculaBonificacio(bonus, timeOfDayMsecs, credit.amount);
    const Money paid = credit.bonusAmount.isZero() ? credit.amount : credit.bonusAmount;
    credit.creditMsecs = qMax<qint64>(0, paid.timesRounded(minutesPerUnit, MsecsPerMinute));
    return credit;
}

} // namespace tavolin
