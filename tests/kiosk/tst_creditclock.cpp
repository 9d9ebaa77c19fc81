#include "kiosk/CreditClock.h"

#include <QRandomGenerator>
#include <QTest>

using tavolin::CreditClock;

namespace {

constexpr qint64 OneHour = 3'600'000;

// How often each mark fired, and at which remaining time it first did.
struct Marks
{
    int oneMinute = 0;
    int thirtySeconds = 0;
    int reachedZero = 0;
    qint64 oneMinuteAt = -1;
    qint64 thirtySecondsAt = -1;
    qint64 firstRedAt = -1;

    void note(const CreditClock::TickResult &result, const CreditClock &clock)
    {
        if (result.oneMinute && oneMinute++ == 0) {
            oneMinuteAt = clock.remainingMsecs();
        }
        if (result.thirtySeconds && thirtySeconds++ == 0) {
            thirtySecondsAt = clock.remainingMsecs();
        }
        if (result.reachedZero) {
            ++reachedZero;
        }
        if (result.red && firstRedAt < 0) {
            firstRedAt = clock.remainingMsecs();
        }
        QCOMPARE(result.red, clock.label() < QLatin1String("00:00:30"));
    }
};

} // namespace

class TestCreditClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastsRealTime_data();
    void lastsRealTime();
    void topUpRearmsTheMarks();
    void chargeAcrossAMarkIsReported();
    void replacingTheTimeReportsNoMark();
    void label_data();
    void label();
    void stoppedTimeIsNotCharged();
    void creditBoughtAtZeroCountsFromItsTick();
};

void TestCreditClock::lastsRealTime_data()
{
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<int>("minGap");
    QTest::addColumn<int>("maxGap"); // tick intervals drawn from [minGap, maxGap]

    QTest::newRow("one hour, regular ticks") << OneHour << 1000 << 1000;
    QTest::newRow("one hour, irregular ticks") << OneHour << 900 << 1300;
    QTest::newRow("one hour, old rhythm") << OneHour << 864 << 864;
    QTest::newRow("two minutes, 5 s late ticks") << 120'000LL << 5000 << 5000;
    QTest::newRow("two minutes, very late ticks") << 120'000LL << 1000 << 40'000;
    QTest::newRow("more than a day") << 25 * OneHour + 600'000 << 1000 << 1000;
}

void TestCreditClock::lastsRealTime()
{
    QFETCH(qint64, credit);
    QFETCH(int, minGap);
    QFETCH(int, maxGap);

    QRandomGenerator random(42);
    CreditClock clock;
    clock.set(credit);
    clock.start(0);
    qint64 now = 0;
    qint64 charged = 0;
    Marks marks;
    while (clock.hasCredit()) {
        now += random.bounded(minGap, maxGap + 1);
        const CreditClock::TickResult result = clock.tick(now);
        charged += result.chargedMsecs;
        marks.note(result, clock);
    }
    // The label reads "00:00:00" at the first tick after credit - 1 s of real time: less than a
    // second is left.
    QVERIFY2(now > credit - 1000 && now <= credit - 1000 + maxGap, qPrintable(QString::number(now)));
    QCOMPARE(charged, qMin(now, credit));
    if (minGap == 1000 && maxGap == 1000) {
        QCOMPARE(now, credit);
    }

    // Let it run dry: the remaining part second goes, and no mark fires again.
    for (int i = 0; i < 5; ++i) {
        now += maxGap;
        marks.note(clock.tick(now), clock);
    }
    QCOMPARE(clock.remainingMsecs(), 0);
    QCOMPARE(marks.oneMinute, 1);
    QCOMPARE(marks.thirtySeconds, 1);
    QCOMPARE(marks.reachedZero, 1);
    QVERIFY(marks.oneMinuteAt <= 60'999);
    QVERIFY(marks.thirtySecondsAt <= 30'999);
    QVERIFY(marks.firstRedAt < 30'000);
    if (maxGap <= 1000) {
        // On time, the marks fire the tick their label first shows.
        QVERIFY(marks.oneMinuteAt > 60'000 - maxGap);
        QVERIFY(marks.thirtySecondsAt > 30'000 - maxGap);
        QVERIFY(marks.firstRedAt >= 29'000 - maxGap);
    }
}

void TestCreditClock::topUpRearmsTheMarks()
{
    CreditClock clock;
    clock.set(70'000);
    clock.start(0);
    Marks marks;
    qint64 now = 0;
    for (; clock.remainingMsecs() > 50'000;) {
        now += 1000;
        marks.note(clock.tick(now), clock);
    }
    QCOMPARE(marks.oneMinute, 1);

    // A coin at 50 s: back above the one-minute mark, which then fires again on the way down.
    clock.add(180'000);
    QCOMPARE(clock.label(), QStringLiteral("00:03:50"));
    while (clock.hasCredit()) {
        now += 5000; // late ticks too
        marks.note(clock.tick(now), clock);
    }
    QCOMPARE(marks.oneMinute, 2);
    QCOMPARE(marks.thirtySeconds, 1);
    QCOMPARE(marks.reachedZero, 1);

    // A coin after the end starts over: every mark once more.
    clock.add(65'000);
    while (clock.hasCredit()) {
        now += 1000;
        marks.note(clock.tick(now), clock);
    }
    QCOMPARE(marks.oneMinute, 3);
    QCOMPARE(marks.thirtySeconds, 2);
    QCOMPARE(marks.reachedZero, 2);
}

void TestCreditClock::chargeAcrossAMarkIsReported()
{
    // A printed page that takes the time from two minutes to 20 s: the customer still gets the
    // warnings, on the next tick.
    CreditClock clock;
    clock.set(120'000);
    clock.start(0);
    clock.add(-100'000);
    const CreditClock::TickResult result = clock.tick(1000);
    QVERIFY(result.oneMinute);
    QVERIFY(result.thirtySeconds);
    QVERIFY(result.red);
    QVERIFY(!result.reachedZero);
    QCOMPARE(clock.label(), QStringLiteral("00:00:19"));

    // A charge larger than the credit stops at zero.
    clock.add(-1'000'000);
    QCOMPARE(clock.remainingMsecs(), 0);
    QVERIFY(clock.tick(2000).reachedZero);
}

void TestCreditClock::replacingTheTimeReportsNoMark()
{
    // A credit restored at start, already under a minute: no balloon, as before.
    CreditClock clock;
    clock.start(0);
    clock.set(50'000);
    CreditClock::TickResult result = clock.tick(1000);
    QVERIFY(!result.oneMinute);
    QVERIFY(!result.thirtySeconds);
    QCOMPARE(clock.label(), QStringLiteral("00:00:49"));

    // A session ended or saved: the clear is not the clock running out.
    clock.clear();
    result = clock.tick(2000);
    QVERIFY(!result.reachedZero);
    QVERIFY(!clock.hasCredit());
    QVERIFY(result.red);
}

void TestCreditClock::label_data()
{
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("hasCredit");

    QTest::newRow("zero") << 0LL << "00:00:00" << false;
    QTest::newRow("under a second") << 999LL << "00:00:00" << false;
    QTest::newRow("one second") << 1000LL << "00:00:01" << true;
    QTest::newRow("truncated") << 60'999LL << "00:01:00" << true;
    QTest::newRow("just under a day") << 86'399'999LL << "23:59:59" << true;
    QTest::newRow("a day") << 86'400'000LL << "24:00:00" << true;
    QTest::newRow("beyond a day") << 25 * OneHour + 600'000 << "25:10:00" << true;
    QTest::newRow("negative set") << -5000LL << "00:00:00" << false;
}

void TestCreditClock::label()
{
    QFETCH(qint64, msecs);
    QFETCH(QString, label);
    QFETCH(bool, hasCredit);
    CreditClock clock;
    clock.set(msecs);
    QCOMPARE(clock.label(), label);
    QCOMPARE(clock.hasCredit(), hasCredit);

    // A coin that carries the time past 24 hours keeps every millisecond.
    CreditClock topped;
    topped.set(23 * OneHour);
    topped.add(2 * OneHour + 600'000);
    QCOMPARE(topped.label(), QStringLiteral("25:10:00"));
    topped.add(std::numeric_limits<qint64>::max());
    QCOMPARE(topped.remainingMsecs(), std::numeric_limits<qint64>::max());
}

void TestCreditClock::stoppedTimeIsNotCharged()
{
    CreditClock clock;
    clock.set(600'000);
    QCOMPARE(clock.tick(5000).chargedMsecs, 0); // not started yet
    clock.start(10'000);
    QCOMPARE(clock.tick(11'000).chargedMsecs, 1000);
    clock.stop();
    QVERIFY(!clock.isRunning());
    QCOMPARE(clock.tick(70'000).chargedMsecs, 0); // a dialog kept the timer stopped
    clock.start(300'000);
    QCOMPARE(clock.tick(301'000).chargedMsecs, 1000);
    QCOMPARE(clock.remainingMsecs(), 598'000);
    QCOMPARE(clock.tick(300'500).chargedMsecs, 0); // time never runs backwards
    QCOMPARE(clock.remainingMsecs(), 598'000);
}

void TestCreditClock::creditBoughtAtZeroCountsFromItsTick()
{
    CreditClock clock;
    clock.start(0);
    QCOMPARE(clock.tick(1000).chargedMsecs, 0);
    // The coin is read in the tick at 2000; the idle second before it is not charged.
    clock.add(180'000);
    const CreditClock::TickResult result = clock.tick(2000);
    QCOMPARE(result.chargedMsecs, 0);
    QCOMPARE(clock.label(), QStringLiteral("00:03:00"));
    QCOMPARE(clock.tick(3000).chargedMsecs, 1000);
}

QTEST_GUILESS_MAIN(TestCreditClock)
#include "tst_creditclock.moc"
