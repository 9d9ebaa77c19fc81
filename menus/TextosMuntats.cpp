#include "menus/TextosMuntats.h"

#include <cmath>

namespace tavolin::muntats {

namespace {

// F(numerator / denominator) with two decimals, or noAmount when either is not a usable number.
QString amount(const QString &numerator, const QString &denominator, const Regional &regional)
{
    const auto n = regional.parseFloat(numerator);
    const auto d = regional.parseFloat(denominator);
    if (!n || !d || *d == 0.0) {
        return noAmount.toString();
    }
    const double value = *n / *d;
    if (!std::isfinite(value)) {
        return noAmount.toString();
    }
    return regional.formatFixed(value, 2);
}

QString pricePerItem(const QString &text, const QString &minutes, const QString &minutesPerUnit,
    const QString &currency, const Regional &regional)
{
    return text + u" = " + minutes + u" Min. / " + amount(minutes, minutesPerUnit, regional) + u' ' + currency;
}

} // namespace

QString pricePerHour(
    const QString &text, const QString &minutesPerUnit, const QString &currency, const Regional &regional)
{
    return text + u" = " + amount(QStringLiteral("60"), minutesPerUnit, regional) + u' ' + currency + u" / 1 " +
        currency + u" = " + minutesPerUnit + u" min.";
}

QString pricePerCd(const QString &text, const QString &minutesPerCd, const QString &minutesPerUnit,
    const QString &currency, const Regional &regional)
{
    return pricePerItem(text, minutesPerCd, minutesPerUnit, currency, regional);
}

QString pricePerPage(const QString &text, const QString &minutesPerPage, const QString &minutesPerUnit,
    const QString &currency, const Regional &regional)
{
    return pricePerItem(text, minutesPerPage, minutesPerUnit, currency, regional);
}

QString durationLabel(const QString &text, const QString &currency)
{
    return text + currency;
}

QString noticeMemo(const QString &text)
{
    return u'\n' + text;
}

QString memAvis(const QString &message)
{
    return message;
}

ReportPeriods reportPeriods(const QStringList &texts, int period)
{
    ReportPeriods list{texts.mid(0, 4), -1};
    while (list.items.size() < 4) {
        list.items.append(QString());
    }
    if (period >= 0 && period < 4) {
        list.current = period;
    }
    return list;
}

} // namespace tavolin::muntats
