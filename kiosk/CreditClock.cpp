#include "kiosk/CreditClock.h"

#include "common/DateTime.h"

#include <limits>

namespace tavolin {

QString CreditClock::label() const
{
    return datetime::formatHms(m_remaining);
}

void CreditClock::add(qint64 msecs)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(m_remaining, msecs, &sum)) {
        sum = msecs > 0 ? std::numeric_limits<qint64>::max() : 0;
    }
    m_remaining = qMax<qint64>(0, sum);
}

void CreditClock::set(qint64 msecs)
{
    m_remaining = qMax<qint64>(0, msecs);
    m_previous = m_remaining;
}

void CreditClock::start(qint64 nowMonotonicMsecs)
{
    m_running = true;
    m_lastTick = nowMonotonicMsecs;
}

CreditClock::TickResult CreditClock::tick(qint64 nowMonotonicMsecs)
{
    TickResult result;
    if (m_running) {
        // A monotonic clock never goes back; if it seems to, charge nothing.
        const qint64 elapsed = qMax<qint64>(0, nowMonotonicMsecs - m_lastTick);
        m_lastTick = nowMonotonicMsecs;
        if (m_previous > 0) {
            result.chargedMsecs = qMin(elapsed, m_remaining);
            m_remaining -= result.chargedMsecs;
        }
    }

    const qint64 before = labelSeconds(m_previous);
    const qint64 now = labelSeconds(m_remaining);
    const auto crossed = [before, now](qint64 markSeconds) {
        return before > markSeconds && now <= markSeconds;
    };
    result.oneMinute = crossed(OneMinuteMsecs / 1000);
    result.thirtySeconds = crossed(ThirtySecondsMsecs / 1000);
    result.reachedZero = crossed(0);
    result.red = now < ThirtySecondsMsecs / 1000;
    m_previous = m_remaining;
    return result;
}

} // namespace tavolin
