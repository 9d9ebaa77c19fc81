#include "platform/Clock.h"

#include <QDeadlineTimer>

namespace tavolin {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::monotonicMsecs() const
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

} // namespace tavolin
