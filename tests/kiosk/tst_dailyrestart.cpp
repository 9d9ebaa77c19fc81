// The daily-restart rule on its own, without a display: which slot is due, and what an idle or a
// busy terminal does about it.
#include "kiosk/DailyRestart.h"

#include <QTest>

using namespace tavolin;

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry DailyRestartAction as a column type.
Q_DECLARE_METATYPE(tavolin::DailyRestartAction)

class DailyRestartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data();
    void decision();
};

void DailyRestartTest::decision_data()
{
    // Each row gives two slots (on flag and time), the current time, whether the customer still
    // has credit, whether a restart is already pending, and the action the rule must return.
    QTest::addColumn<bool>("firstOn");
    QTest::addColumn<QTime>("firstTime");
    QTest::addColumn<bool>("secondOn");
    QTest::addColumn<QTime>("secondTime");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("hasCredit");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<DailyRestartAction>("action");

    const QTime six(6, 30);
    const QTime ten(22, 15);
    using A = DailyRestartAction;
    QTest::newRow("idle at the first slot")
        << true << six << false << ten << QTime(6, 30, 5) << false << false << A::RestartNow;
    QTest::newRow("idle at the second slot")
        << false << six << true << ten << QTime(22, 15, 59) << false << false << A::RestartNow;
    // The match is by minute only. A slot set at 6:30:40 fires at 6:30:00, and any time from
    // 6:30:00 to 6:30:59 matches 6:30. Both 6:29:59 and 6:31:00 miss it.
    QTest::newRow("seconds do not matter")
        << true << QTime(6, 30, 40) << false << ten << QTime(6, 30, 0) << false << false << A::RestartNow;
    // While credit remains at a due slot, the answer is MarkPending rather than a restart, and it
    // stays MarkPending when the flag is already set.
    QTest::newRow("busy at the slot") << true << six << false << ten << six << true << false << A::MarkPending;
    QTest::newRow("busy, already pending") << true << six << false << ten << six << true << true << A::MarkPending;
    QTest::newRow("a minute early") << true << six << true << ten << QTime(6, 29, 59) << false << false << A::None;
    QTest::newRow("a minute late") << true << six << false << ten << QTime(6, 31) << false << false << A::None;
    QTest::newRow("slot switched off") << false << six << false << ten << six << false << false << A::None;
    QTest::newRow("other slot's time") << true << six << false << ten << ten << false << false << A::None;
    // A pending restart is no longer tied to a slot's minute. At 7:00 it runs once credit is gone,
    // waits while credit remains, and does nothing when both slots are switched off.
    QTest::newRow("pending runs once idle")
        << true << six << false << ten << QTime(7, 0) << false << true << A::RestartNow;
    QTest::newRow("pending waits while busy") << true << six << false << ten << QTime(7, 0) << true << true << A::None;
    QTest::newRow("pending, every slot off") << false << six << false << ten << QTime(7, 0) << false << true << A::None;
    QTest::newRow("midnight slot") << true << QTime(0, 0) << false << ten << QTime(0, 0, 30) << false << false
                                   << A::RestartNow;
}

void DailyRestartTest::decision()
{
    QFETCH(bool, firstOn);
    QFETCH(QTime, firstTime);
    QFETCH(bool, secondOn);
    QFETCH(QTime, secondTime);
    QFETCH(QTime, now);
    QFETCH(bool, hasCredit);
    QFETCH(bool, pending);
    QFETCH(DailyRestartAction, action);
    // The slots go in as an array in column order, first then second. The time, credit and pending
    // flag are passed alongside, so no timer or display takes part.
    const RestartSlot slots[] = {{firstOn, firstTime}, {secondOn, secondTime}};
    QCOMPARE(dailyRestart(slots, now, hasCredit, pending), action);
}

// The GUI-less main builds no widget application, so the rule is tested without a display.
QTEST_GUILESS_MAIN(DailyRestartTest)
#include "tst_dailyrestart.moc"
