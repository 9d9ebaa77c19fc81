// The idle presentation on a started terminal with the delivered pictures: from the
// presentation timer's tick to the first picture on screen, and one step of the picture show
// (decode one 1024 x 768 JPEG at the screen's size and show it).
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"
#include "kiosk/IdlePresentation.h"
#include "kiosk/Presentacio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

bool installPictures(const Terminal &terminal)
{
    return CopiaElement(QStringLiteral(TAVOLIN_SOURCE_DIR "/dist/presentacio_esp"), terminal.controllerFolder());
}

// The tick shows the picture show modally; the first turn of its event loop comes after the
// first picture is on screen, and closes it again.
void BM_TickToFirstPicture(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.terminal() || !installPictures(*kiosk.terminal())) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer elapsed;
        double seconds = -1.0;
        int picture = 0;
        QTimer::singleShot(0, kiosk.bar, [&] {
            seconds = double(elapsed.nsecsElapsed()) / 1e9;
            if (TfrmVideo *show = kiosk.bar->presentation().pictureShow()) {
                picture = show->pictureShown();
                show->FormClose();
            }
        });
        elapsed.start();
        kiosk.bar->TmMostraPresentacio_Timer();
        if (picture != 1 || seconds < 0) {
            state.SkipWithError("the first picture was not shown");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_PictureStep(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.terminal() || !installPictures(*kiosk.terminal())) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    TfrmVideo show(*kiosk.terminal());
    show.show();
    for (auto _ : state) {
        show.TmPasaImatgeTimer();
    }
    if (show.pictureShown() == 0) {
        state.SkipWithError("no picture was shown");
    }
    show.FormClose();
}

} // namespace

BENCHMARK(BM_TickToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureStep)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
