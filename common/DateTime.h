#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace tavolin::datetime {

// Date-time values as the system stores them: days since 30/12/1899, with the time of day
// as the fraction. Day 1 (31/12/1899) stands for "never expires".
constexpr qint64 MsecsPerDay = 86'400'000;

QDate epoch(); // 30/12/1899
QDate neverExpires(); // 31/12/1899

double toDays(const QDateTime &value);
QDateTime fromDays(double days);
double dateToDays(const QDate &date);
QDate daysToDate(double days);

// Time of day (or duration) in milliseconds <-> fraction of a day.
double msecsToDayFraction(qint64 msecs);
qint64 dayFractionToMsecs(double fraction);

// "hh:mm:ss" with the seconds truncated; hours above 23 are shown as they are.
QString formatHms(qint64 msecs);
// "hh:mm" of a time of day.
QString formatHm(qint64 msecs);

} // namespace tavolin::datetime
