#pragma once

#include "common/DateTime.h"

#include <QDate>
#include <QString>
#include <QTime>

namespace tavolin::storage {

// How the databases keep dates and times of day in their TEXT columns, so that every writer and
// reader agrees:
//  - a time of day (Usuaris.temps) as "HH:mm:ss", 24-hour, without fractions of a second;
//  - a date (Usuaris.dataMax) as "yyyy-MM-dd"; 1899-12-31 means "never expires".
// Both forms sort as text in time order, so a bound date compares correctly in SQL
// (`dataMax < ?`). Database binds QTime and QDate parameters in these same forms.

inline QString timeToText(const QTime &time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

// An invalid QTime when the text is not a time of day.
inline QTime timeFromText(const QString &text)
{
    const QTime time = QTime::fromString(text.trimmed(), Qt::ISODate);
    return time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime();
}

inline QString dateToText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// An invalid QDate when the text is not a date.
inline QDate dateFromText(const QString &text)
{
    return QDate::fromString(text.trimmed(), Qt::ISODate);
}

inline QDate neverExpires()
{
    return datetime::neverExpires();
}

inline bool isNeverExpires(const QDate &date)
{
    return date == neverExpires();
}

} // namespace tavolin::storage
