#pragma once

#include <QString>

namespace tavolin {

// The customer's remaining time, counted down by real (monotonic) time.
//
// The value is whole milliseconds with no upper bound: a credit of more than a day is shown as
// it is ("25:10:00"). Every decision reads the label, whose seconds are truncated, so "00:00:00"
// means no credit even when part of a second is left.
//
// Time counts only between start() and stop(), and a tick charges the time passed since the
// previous tick (or start), so a late or missed tick costs nothing extra and a stopped clock
// charges nothing later. A credit that arrives while the clock stands at zero counts from the
// next tick on: the time the terminal stood idle is not charged to it.
class CreditClock
{
public:
    // Marks reached during one tick. Each edge is reported once per crossing, however late the
    // tick; raising the time above a mark (a top-up) arms it again.
    struct TickResult
    {
        bool oneMinute = false; // the label went from above "00:01:00" to "00:01:00" or below
        bool thirtySeconds = false; // the same for "00:00:30"
        bool red = false; // the label is now below "00:00:30"
        bool reachedZero = false; // the label went from above "00:00:00" to "00:00:00"
        qint64 chargedMsecs = 0; // time taken off by this tick
    };

    static constexpr qint64 OneMinuteMsecs = 60'000;
    static constexpr qint64 ThirtySecondsMsecs = 30'000;

    qint64 remainingMsecs() const { return m_remaining; }
    // "hh:mm:ss", seconds truncated, hours beyond 23 as they are.
    QString label() const;
    bool hasCredit() const { return labelSeconds(m_remaining) > 0; }
    // The label shows less than "00:00:30": it is drawn in red.
    bool isRed() const { return labelSeconds(m_remaining) < ThirtySecondsMsecs / 1000; }
    // The label shows more than "00:01:00": the one-minute warning no longer applies.
    bool aboveOneMinute() const { return labelSeconds(m_remaining) > OneMinuteMsecs / 1000; }

    // A top-up (or, negative, a charge such as a printed page); never below zero. Marks crossed
    // by a charge are reported by the next tick.
    void add(qint64 msecs);
    // Replaces the time (a restored or recovered credit). The jump itself reports no mark.
    void set(qint64 msecs);
    void clear() { set(0); }

    void start(qint64 nowMonotonicMsecs);
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }

    TickResult tick(qint64 nowMonotonicMsecs);

private:
    static qint64 labelSeconds(qint64 msecs) { return msecs / 1000; }

    qint64 m_remaining = 0;
    qint64 m_previous = 0; // the time as the last tick (or set) left it: the marks' reference
    qint64 m_lastTick = 0;
    bool m_running = false;
};

} // namespace tavolin
