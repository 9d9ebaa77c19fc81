// One full tick of the session clock on a started terminal with credit: coin poll on a real
// (empty) pseudo-terminal, menu states, countdown, window keeper, label and the durable write
// of the remaining time. The logic alone is measured in bench_tick.
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

constexpr qint64 TenHours = 10LL * 3'600'000;

void BM_TickWithCredit(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.bar) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    kiosk.bar->setRemainingTime(TenHours);
    kiosk.bar->SesioOberta = -1;
    for (auto _ : state) {
        kiosk.bar->TmHoraTimer();
    }
    if (!kiosk.bar->hasCredit()) {
        state.SkipWithError("the credit ran out");
    }
}

} // namespace

BENCHMARK(BM_TickWithCredit)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
