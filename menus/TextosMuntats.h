#pragma once

#include "common/Regional.h"

#include <QString>
#include <QStringList>

// Captions built from a language text and the live values of the console's fields.
// The field values are taken as the fields show them; a number is read with either decimal mark.
namespace tavolin::muntats {

// The amount shown when it cannot be worked out: minutes per currency unit (or the minutes
// charged) empty, not a number or zero. Dividing would show "inf" or "nan".
inline constexpr QStringView noAmount = u"-";

// text + " = " + F(60 / D') + " " + currency + " / 1 " + currency + " = " + D + " min."
QString pricePerHour(
    const QString &text, const QString &minutesPerUnit, const QString &currency, const Regional &regional);
// text + " = " + G + " Min. / " + F(G' / D') + " " + currency
QString pricePerCd(const QString &text, const QString &minutesPerCd, const QString &minutesPerUnit,
    const QString &currency, const Regional &regional);
// text + " = " + P + " Min. / " + F(P' / D') + " " + currency
QString pricePerPage(const QString &text, const QString &minutesPerPage, const QString &minutesPerUnit,
    const QString &currency, const Regional &regional);

// The console's coin-duration label: the text directly followed by the currency.
QString durationLabel(const QString &text, const QString &currency);

// The notice screen's memo: an empty first line, the text on the second.
QString noticeMemo(const QString &text);

// The console's notice box: the message text as it is.
QString memAvis(const QString &message);

// The report-period list: the four texts (daily, weekly, fortnightly, monthly) and the entry
// shown for the stored period; `current` is -1 when the period is outside 0..3.
struct ReportPeriods
{
    QStringList items;
    int current = -1;
};
ReportPeriods reportPeriods(const QStringList &texts, int period);

} // namespace tavolin::muntats
