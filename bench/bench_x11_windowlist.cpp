// The window list's cost against the number of windows: its property requests are pipelined,
// so fifty windows should cost about one round trip more than one window, not a hundred and
// fifty. Run by hand with DISPLAY set to a throwaway display with a window manager.

#include "platform/linux/X11WindowSystem.h"

#include <QDeadlineTimer>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

using namespace tavolin;

static void topLevelWindows(benchmark::State &state)
{
    auto windows = X11WindowSystem::open();
    if (!windows) {
        state.SkipWithError(qPrintable(windows.error()));
        return;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int count = int(state.range(0));
    const qsizetype already = windows.value()->topLevelWindows().size();
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, 0, nullptr);
        const QByteArray title = "window " + QByteArray::number(i);
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.constData());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    const QDeadlineTimer deadline(10000);
    while (windows.value()->topLevelWindows().size() < already + count && !deadline.hasExpired()) {
        QThread::msleep(20);
    }

    qsizetype seen = 0;
    for (auto _ : state) {
        const QList<TopLevelWindow> list = windows.value()->topLevelWindows();
        seen = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["windows"] = double(seen);
    xcb_disconnect(c);
}
BENCHMARK(topLevelWindows)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
