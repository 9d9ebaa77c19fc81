#pragma once

// Waiting for what another process must do first: the X server, the window manager, a child.
// QTRY_* counts turns of the event loop and calls that elapsed time; these macros measure it
// on the monotonic clock, and a failure says how long and how often the condition was tried.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QTest>

#include <algorithm>

namespace tavolin::test {

// How long a test waits for the window manager or another process before it gives up. Only
// a failing test waits this long; a passing one goes on as soon as the condition holds.
inline constexpr int ProcessWaitMsecs = 20000;

struct WaitOutcome
{
    bool done = false;
    qint64 elapsedMsecs = 0;
    int checks = 0;

    QString describe(int timeoutMsecs) const
    {
        return QStringLiteral("still false after %1 ms of %2 ms (%3 checks)")
            .arg(elapsedMsecs)
            .arg(timeoutMsecs)
            .arg(checks);
    }
};

template<typename Condition>
WaitOutcome waitUntil(Condition &&condition, int timeoutMsecs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QDeadlineTimer deadline(timeoutMsecs, Qt::PreciseTimer);
    WaitOutcome outcome;
    for (;;) {
        ++outcome.checks;
        if (condition()) {
            outcome.done = true;
            break;
        }
        if (deadline.hasExpired()) {
            break;
        }
        QTest::qWait(int(std::min<qint64>(20, std::max<qint64>(1, deadline.remainingTime()))));
    }
    outcome.elapsedMsecs = elapsed.elapsed();
    return outcome;
}

} // namespace tavolin::test

// One implementation for the verify forms; `message` names what was awaited.
#define WAIT_VERIFY2_WITH_TIMEOUT(expr, message, timeout)                                                              \
    do {                                                                                                               \
        const auto wait_outcome_ = ::tavolin::test::waitUntil(                                                         \
            [&]() -> bool {                                                                                            \
                return bool(expr);                                                                                     \
            },                                                                                                         \
            (timeout));                                                                                                \
        QVERIFY2(wait_outcome_.done,                                                                                   \
            qPrintable(QString(message) + QStringLiteral(": ") + wait_outcome_.describe(timeout)));                    \
    } while (false)

#define WAIT_VERIFY_WITH_TIMEOUT(expr, timeout) WAIT_VERIFY2_WITH_TIMEOUT(expr, QStringLiteral(#expr), timeout)
#define WAIT_VERIFY(expr) WAIT_VERIFY_WITH_TIMEOUT(expr, ::tavolin::test::ProcessWaitMsecs)
#define WAIT_VERIFY2(expr, message) WAIT_VERIFY2_WITH_TIMEOUT(expr, message, ::tavolin::test::ProcessWaitMsecs)

#define WAIT_COMPARE(actual, expected)                                                                                 \
    do {                                                                                                               \
        (void)::tavolin::test::waitUntil(                                                                              \
            [&]() -> bool {                                                                                            \
                return (actual) == (expected);                                                                         \
            },                                                                                                         \
            ::tavolin::test::ProcessWaitMsecs);                                                                        \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
