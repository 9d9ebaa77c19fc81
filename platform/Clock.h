#pragma once

#include <QDate>
#include <QDateTime>

namespace tavolin {

// Wall-clock and monotonic time, behind a seam so tests can set the time of day and its passage.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
    // Milliseconds of a clock that never jumps (for counting credit down).
    virtual qint64 monotonicMsecs() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 monotonicMsecs() const override;
};

} // namespace tavolin
