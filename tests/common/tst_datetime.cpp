#include "common/DateTime.h"

#include <QTest>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

qint64 hms(int h, int m, int s, int ms = 0)
{
    return ((qint64(h) * 60 + m) * 60 + s) * 1000 + ms;
}

} // namespace

class TestDateTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Dates are counted in days from 30/12/1899, as the databases and the settings store them.
    void dayCount_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<double>("days");

        QTest::newRow("epoch") << QDate(1899, 12, 30) << 0.0;
        QTest::newRow("never expires") << QDate(1899, 12, 31) << 1.0;
        QTest::newRow("first of 1900") << QDate(1900, 1, 1) << 2.0;
        QTest::newRow("leap day 2000") << QDate(2000, 2, 29) << 36585.0;
        QTest::newRow("christmas 2005") << QDate(2005, 12, 25) << 38711.0;
        QTest::newRow("before the epoch") << QDate(1899, 12, 29) << -1.0;
    }

    void dayCount()
    {
        QFETCH(QDate, date);
        QFETCH(double, days);

        QCOMPARE(datetime::dateToDays(date), days);
        QCOMPARE(datetime::daysToDate(days), date);
        QCOMPARE(datetime::daysToDate(days + 0.75), date);
    }

    void epochConstants()
    {
        QCOMPARE(datetime::dateToDays(datetime::epoch()), 0.0);
        QCOMPARE(datetime::dateToDays(datetime::neverExpires()), 1.0);
    }

    // The time of day is the fraction of the day count.
    void dateAndTime_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<double>("days");

        QTest::newRow("noon") << QDateTime(QDate(2005, 12, 25), QTime(12, 0)) << 38711.5;
        QTest::newRow("six in the morning") << QDateTime(QDate(2005, 12, 25), QTime(6, 0)) << 38711.25;
        QTest::newRow("midnight") << QDateTime(QDate(2005, 12, 25), QTime(0, 0)) << 38711.0;
        QTest::newRow("last second") << QDateTime(QDate(2005, 12, 25), QTime(23, 59, 59))
                                     << 38711.0 + 86399.0 / 86400.0;
    }

    void dateAndTime()
    {
        QFETCH(QDateTime, value);
        QFETCH(double, days);

        QCOMPARE(datetime::toDays(value), days);
        QCOMPARE(datetime::fromDays(days), value);
    }

    // A fraction that rounds to a whole day is midnight of the next day, not 24:00 of this one.
    void fractionRoundingUpToNextDay()
    {
        QCOMPARE(datetime::fromDays(38711.0 + 0.9999999999), QDateTime(QDate(2005, 12, 26), QTime(0, 0)));
    }

    void dayFraction_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<double>("fraction");

        QTest::newRow("zero") << qint64(0) << 0.0;
        QTest::newRow("five and a half minutes") << hms(0, 5, 30) << 330.0 / 86400.0;
        QTest::newRow("noon") << hms(12, 0, 0) << 0.5;
        QTest::newRow("last second") << hms(23, 59, 59) << 86399.0 / 86400.0;
        QTest::newRow("over a day") << hms(25, 10, 0) << (25 * 3600 + 600) / 86400.0;
    }

    void dayFraction()
    {
        QFETCH(qint64, msecs);
        QFETCH(double, fraction);

        QCOMPARE(datetime::msecsToDayFraction(msecs), fraction);
        QCOMPARE(datetime::dayFractionToMsecs(fraction), msecs);
    }

    // The remaining time as the kiosk shows it: seconds truncated, hours as they are.
    void formatHms_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");

        QTest::newRow("no credit") << qint64(0) << u"00:00:00"_s;
        QTest::newRow("almost a second") << qint64(999) << u"00:00:00"_s;
        QTest::newRow("almost a minute") << qint64(59999) << u"00:00:59"_s;
        QTest::newRow("one minute") << hms(0, 1, 0) << u"00:01:00"_s;
        QTest::newRow("five and a half minutes") << hms(0, 5, 30, 500) << u"00:05:30"_s;
        QTest::newRow("last second of a day") << hms(23, 59, 59, 999) << u"23:59:59"_s;
        QTest::newRow("over a day") << hms(25, 10, 0) << u"25:10:00"_s;
        QTest::newRow("three-digit hours") << hms(100, 0, 1) << u"100:00:01"_s;
        QTest::newRow("negative is no credit") << qint64(-1500) << u"00:00:00"_s;
    }

    void formatHms()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        QCOMPARE(datetime::formatHms(msecs), text);
    }

    void formatHm_data()
    {
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");

        QTest::newRow("morning") << hms(8, 5, 59) << u"08:05"_s;
        QTest::newRow("last minute") << hms(23, 59, 59) << u"23:59"_s;
        QTest::newRow("wraps past midnight") << hms(25, 10, 0) << u"01:10"_s;
    }

    void formatHm()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        QCOMPARE(datetime::formatHm(msecs), text);
    }
};

QTEST_GUILESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
