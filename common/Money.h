#pragma once

#include "common/Regional.h"

#include <QString>

#include <compare>
#include <limits>
#include <optional>

namespace tavolin {

// An exact decimal amount: a whole number of billionths (10^-9) of a unit in 64 bits, so amounts
// up to about 9.2 thousand million units keep nine decimals. Nine decimals hold every money
// value, percentage, conversion factor and price the terminal meets (their texts carry one or two
// decimals), and their products, exactly.
//
// Rounding: where a result has more than nine decimals (parsing a longer text, a product of two
// amounts, a percentage), it is rounded to the nearest billionth, ties to even.
// Overflow: parsing reports it (nullopt); arithmetic saturates at max() or min(), which are never
// real amounts, instead of wrapping round to a wrong value.
class Money
{
public:
    static constexpr int Decimals = 9;
    static constexpr qint64 Scale = 1'000'000'000;

    constexpr Money() = default;

    static constexpr Money fromRaw(qint64 billionths) { return Money(billionths); }
    static Money fromUnits(qint64 units);
    static constexpr Money max() { return Money(std::numeric_limits<qint64>::max()); }
    // Symmetric with max(), so negating never overflows.
    static constexpr Money min() { return Money(-std::numeric_limits<qint64>::max()); }

    // A decimal number with either "," or "." as the decimal mark, an optional sign and an
    // optional exponent ("12,5", "0.5", ".5", "-3", "1e-5"); blanks around it are ignored.
    // nullopt when the text is not a number or the value does not fit.
    static std::optional<Money> parse(const QString &text);
    // The shortest decimal text of the double, read exactly (0.1 becomes 0.1, not
    // 0.1000000000000000055...). nullopt for infinities, NaN and values that do not fit.
    static std::optional<Money> fromDouble(double value);

    constexpr qint64 raw() const { return m_raw; }
    constexpr bool isZero() const { return m_raw == 0; }

    // Decimal text with the profile's decimal mark and no trailing zeros: "100", "0,1", "-12,5".
    QString toString(const Regional &regional = Regional::standard()) const;
    // For display and for old float interfaces only; never compute with it.
    double toDouble() const;

    Money operator-() const { return Money(-m_raw); }
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }
    Money operator*(qint64 factor) const;
    Money operator*(Money other) const;
    // this × percent / 100, rounded once.
    Money percent(Money percent) const;
    // The whole number nearest to this × other × multiplier (ties to even), saturating at the
    // qint64 range; one rounding, so a price times an amount in milliseconds stays exact.
    qint64 timesRounded(Money other, qint64 multiplier) const;

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money, Money) = default;

private:
    constexpr explicit Money(qint64 raw)
        : m_raw(raw)
    { }

    qint64 m_raw = 0;
};

} // namespace tavolin
