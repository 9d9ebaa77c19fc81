#include "common/DateTime.h"

#include <cmath>

namespace tavolin::datetime {

QDate epoch()
{
    return QDate(1899, 12, 30);
}

QDate neverExpires()
{
    return QDate(1899, 12, 31);
}

double dateToDays(const QDate &date)
{
    return static_cast<double>(epoch().daysTo(date));
}

QDate daysToDate(double days)
{
    return epoch().addDays(static_cast<qint64>(std::floor(days)));
}

double msecsToDayFraction(qint64 msecs)
{
    return static_cast<double>(msecs) / static_cast<double>(MsecsPerDay);
}

qint64 dayFractionToMsecs(double fraction)
{
    return std::llround(fraction * static_cast<double>(MsecsPerDay));
}

double toDays(const QDateTime &value)
{
    return dateToDays(value.date()) + msecsToDayFraction(value.time().msecsSinceStartOfDay());
}

QDateTime fromDays(double days)
{
    const double whole = std::floor(days);
    qint64 msecs = dayFractionToMsecs(days - whole);
    QDate date = daysToDate(whole);
    if (msecs >= MsecsPerDay) {
        msecs -= MsecsPerDay;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

QString formatHms(qint64 msecs)
{
    if (msecs < 0) {
        msecs = 0;
    }
    const qint64 seconds = msecs / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString formatHm(qint64 msecs)
{
    const qint64 minutes = (msecs / 60000) % (24 * 60);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace tavolin::datetime
