// From an acceptor message written to the serial line to the credit on the bar: the bytes
// go through a pseudo-terminal and the bar's own poll and tick credit them. Two views: ticks
// run back to back (the processing itself), and the real one-second timer (what the customer
// waits, which must be no more than the next tick).
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

constexpr qint64 TenHours = 10LL * 3'600'000;
// "A0120B" at 30 minutes per unit: one hour.
constexpr qint64 CoinCredit = 3'600'000;

bool credited(const TfrmMenuPrincipal *bar, qint64 before)
{
    return bar->remainingTime() > before + CoinCredit / 2;
}

void BM_CoinToCreditTicksBackToBack(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.bar) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    kiosk.bar->SesioOberta = -1;
    qint64 ticks = 0;
    qint64 mostTicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kiosk.bar->setRemainingTime(TenHours);
        const qint64 before = kiosk.bar->remainingTime();
        state.ResumeTiming();
        if (!kiosk.send(QByteArrayLiteral("A0120B"))) {
            state.SkipWithError("cannot write to the line");
            return;
        }
        qint64 n = 0;
        do {
            kiosk.bar->TmHoraTimer();
            ++n;
        } while (!credited(kiosk.bar, before) && n < 100'000);
        ticks += n;
        mostTicks = std::max(mostTicks, n);
    }
    state.counters["ticks"] = benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
    state.counters["most_ticks"] = double(mostTicks);
}

void BM_CoinToCreditOnTheTimer(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.bar) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    kiosk.bar->SesioOberta = -1;
    kiosk.bar->setRemainingTime(TenHours);
    kiosk.bar->startClock();
    QRandomGenerator random(1201);
    QEventLoop loop;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        kiosk.bar->setRemainingTime(TenHours);
        // The coin lands anywhere in the tick's second.
        QTimer::singleShot(int(random.bounded(1000)), &loop, &QEventLoop::quit);
        loop.exec();
        const qint64 before = kiosk.bar->remainingTime();
        state.ResumeTiming();
        const auto sent = std::chrono::steady_clock::now();
        if (!kiosk.send(QByteArrayLiteral("A0120B"))) {
            state.SkipWithError("cannot write to the line");
            return;
        }
        while (!credited(kiosk.bar, before)) {
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        worst =
            std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
    }
    kiosk.bar->stopClock();
    state.counters["worst_ms"] = worst;
}

} // namespace

BENCHMARK(BM_CoinToCreditTicksBackToBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoinToCreditOnTheTimer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
