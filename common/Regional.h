#pragma once

#include <QChar>
#include <QDate>
#include <QString>

#include <optional>

namespace tavolin {

// The regional profile shared by every writer and reader of numbers, dates and times.
// The default is the Spanish profile: decimal comma, dd/MM/yyyy, HH:mm:ss.
class Regional
{
public:
    Regional() = default;
    Regional(QChar decimalSeparator, QString shortDateFormat, QString longTimeFormat);

    static const Regional &standard();

    QChar decimalSeparator() const { return m_decimal; }
    QString shortDateFormat() const { return m_shortDate; }
    QString longTimeFormat() const { return m_longTime; }

    // Shortest text that reads back as the same double.
    QString formatFloat(double value) const;
    // Fixed number of decimals ("0.00" style).
    QString formatFixed(double value, int decimals) const;
    // Accepts either "," or "." as decimal mark; no thousands separators.
    std::optional<double> parseFloat(const QString &text) const;

    QString formatDate(const QDate &date) const;
    std::optional<QDate> parseDate(const QString &text) const;

    // Times are milliseconds from midnight. Hours above 23 are written and read as they are,
    // so a duration of more than a day survives a round trip ("25:10:00").
    QString formatTime(qint64 msecs) const;
    std::optional<qint64> parseTime(const QString &text) const;

private:
    QChar m_decimal = QLatin1Char(',');
    QString m_shortDate = QStringLiteral("dd/MM/yyyy");
    QString m_longTime = QStringLiteral("HH:mm:ss");
};

} // namespace tavolin
