#include "common/Money.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tavolin {

namespace {

using Wide = __int128;

constexpr qint64 Max = std::numeric_limits<qint64>::max();

qint64 saturate(Wide value)
{
    if (value > Max) {
        return Max;
    }
    if (value < -Max) {
        return -Max;
    }
    return static_cast<qint64>(value);
}

// numerator / denominator to the nearest whole number, ties to even; denominator > 0.
Wide divideRounded(Wide numerator, Wide denominator)
{
    Wide quotient = numerator / denominator;
    Wide remainder = numerator % denominator;
    if (remainder < 0) {
        // Floor division, so the remainder below is always in [0, denominator).
        quotient -= 1;
        remainder += denominator;
    }
    const Wide twice = remainder * 2;
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0)) {
        quotient += 1;
    }
    return quotient;
}

constexpr int MaxDigits = 19; // digits of qint64's largest value

} // namespace

Money Money::fromUnits(qint64 units)
{
    return Money(saturate(Wide(units) * Scale));
}

std::optional<Money> Money::parse(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]*))?(?:[eE]([+-]?[0-9]{1,9}))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty()) {
        return std::nullopt;
    }
    const bool negative = m.captured(1) == QLatin1String("-");
    const qint64 exponent = m.captured(4).isEmpty() ? 0 : m.captured(4).toLongLong();

    // value = digits × 10^(shift - Decimals), so raw = digits × 10^shift.
    QString digits = whole + fraction;
    const qint64 shift = exponent - fraction.size() + Decimals;
    qsizetype leading = 0;
    while (leading < digits.size() && digits.at(leading) == QLatin1Char('0')) {
        ++leading;
    }
    digits.remove(0, leading);
    if (digits.isEmpty()) {
        return Money();
    }

    Wide raw = 0;
    if (shift >= 0) {
        if (digits.size() + shift > MaxDigits) {
            return std::nullopt;
        }
        for (const QChar c : std::as_const(digits)) {
            raw = raw * 10 + (c.unicode() - '0');
        }
        for (qint64 i = 0; i < shift; ++i) {
            raw *= 10;
        }
    } else {
        const qint64 dropped = -shift;
        if (dropped > digits.size()) {
            // Everything lies below half a billionth.
            return Money();
        }
        const qsizetype kept = digits.size() - dropped;
        if (kept > MaxDigits) {
            return std::nullopt;
        }
        for (qsizetype i = 0; i < kept; ++i) {
            raw = raw * 10 + (digits.at(i).unicode() - '0');
        }
        const char first = static_cast<char>(digits.at(kept).unicode());
        bool tail = false;
        for (qsizetype i = kept + 1; i < digits.size() && !tail; ++i) {
            tail = digits.at(i) != QLatin1Char('0');
        }
        if (first > '5' || (first == '5' && (tail || (raw & 1) != 0))) {
            raw += 1;
        }
    }
    if (raw > Max) {
        return std::nullopt;
    }
    return Money(static_cast<qint64>(negative ? -raw : raw));
}

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return parse(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QString Money::toString(const Regional &regional) const
{
    const bool negative = m_raw < 0;
    const qint64 magnitude = negative ? -m_raw : m_raw; // never qint64's minimum, see min()
    QString text = QString::number(magnitude / Scale);
    qint64 fraction = magnitude % Scale;
    if (fraction != 0) {
        int decimals = Decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
        text += regional.decimalSeparator() + QString::number(fraction).rightJustified(decimals, QLatin1Char('0'));
    }
    if (negative) {
        text.prepend(QLatin1Char('-'));
    }
    return text;
}

double Money::toDouble() const
{
    // Whole and fractional parts apart, so that amounts of a few units read back exactly as
    // the double nearest their decimal text.
    return double(m_raw / Scale) + double(m_raw % Scale) / double(Scale);
}

Money Money::operator+(Money other) const
{
    return Money(saturate(Wide(m_raw) + other.m_raw));
}

Money Money::operator-(Money other) const
{
    return Money(saturate(Wide(m_raw) - other.m_raw));
}

Money Money::operator*(qint64 factor) const
{
    return Money(saturate(Wide(m_raw) * factor));
}

Money Money::operator*(Money other) const
{
    return Money(saturate(divideRounded(Wide(m_raw) * other.m_raw, Scale)));
}

Money Money::percent(Money percent) const
{
    return Money(saturate(divideRounded(Wide(m_raw) * percent.m_raw, Wide(Scale) * 100)));
}

qint64 Money::timesRounded(Money other, qint64 multiplier) const
{
    Wide product = 0;
    // |raw × raw| stays below 2^126; only the multiplier can overflow.
    if (__builtin_mul_overflow(Wide(m_raw) * other.m_raw, Wide(multiplier), &product)) {
        const bool negative = ((m_raw < 0) != (other.m_raw < 0)) != (multiplier < 0);
        return negative ? -Max : Max;
    }
    return saturate(divideRounded(product, Wide(Scale) * Scale));
}

} // namespace tavolin
