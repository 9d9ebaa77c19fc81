#include "common/Regional.h"

#include <QLocale>
#include <QRegularExpression>

namespace tavolin {

Regional::Regional(QChar decimalSeparator, QString shortDateFormat, QString longTimeFormat)
    : m_decimal(decimalSeparator)
    , m_shortDate(std::move(shortDateFormat))
    , m_longTime(std::move(longTimeFormat))
{ }

const Regional &Regional::standard()
{
    static const Regional profile;
    return profile;
}

QString Regional::formatFloat(double value) const
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e'))) {
        // Plain digits for the values this system stores (amounts, percentages, minutes).
        text = QString::number(value, 'f', 10);
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    text.replace(QLatin1Char('.'), m_decimal);
    return text;
}

QString Regional::formatFixed(double value, int decimals) const
{
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), m_decimal);
    return text;
}

std::optional<double> Regional::parseFloat(const QString &text) const
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    QString normalised = trimmed;
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normalised.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

QString Regional::formatDate(const QDate &date) const
{
    return date.toString(m_shortDate);
}

std::optional<QDate> Regional::parseDate(const QString &text) const
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, m_shortDate);
    if (!date.isValid()) {
        // Accept one-digit days and months as well ("5/1/2006").
        QString lenient = m_shortDate;
        lenient.replace(QStringLiteral("dd"), QStringLiteral("d")).replace(QStringLiteral("MM"), QStringLiteral("M"));
        date = QDate::fromString(trimmed, lenient);
    }
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Qt reads a two-digit year as 19yy; the dates these files hold are recent, so 00 to 49
    // are 2000 to 2049, and a date written as "25/12/05" reads back as the day it was written.
    if (!m_shortDate.contains(QLatin1String("yyyy")) && m_shortDate.contains(QLatin1String("yy")) &&
        date.year() < 1950) {
        date = date.addYears(100);
    }
    return date;
}

QString Regional::formatTime(qint64 msecs) const
{
    if (msecs < 0) {
        msecs = 0;
    }
    const qint64 seconds = msecs / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 secs = seconds % 60;

    QString out;
    const QString &format = m_longTime;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        int run = 1;
        while (i + run < format.size() && format.at(i + run) == c) {
            ++run;
        }
        qint64 value = -1;
        if (c == QLatin1Char('H') || c == QLatin1Char('h')) {
            value = hours;
        } else if (c == QLatin1Char('m')) {
            value = minutes;
        } else if (c == QLatin1Char('s')) {
            value = secs;
        }
        if (value >= 0) {
            out += QString::number(value).rightJustified(run >= 2 ? 2 : 1, QLatin1Char('0'));
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

std::optional<qint64> Regional::parseTime(const QString &text) const
{
    // Hours, minutes and optional seconds in that order, whatever the separators; hours may
    // exceed 23 so that a credit of more than a day reads back as it was written.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,6})\\D(\\d{1,2})(?:\\D(\\d{1,2})(?:[.,](\\d{1,3}))?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const qint64 hours = m.captured(1).toLongLong();
    const qint64 minutes = m.captured(2).toLongLong();
    const qint64 seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toLongLong();
    qint64 millis = 0;
    if (!m.captured(4).isEmpty()) {
        millis = m.captured(4).leftJustified(3, QLatin1Char('0')).toLongLong();
    }
    if (minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

} // namespace tavolin
