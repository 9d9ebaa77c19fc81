// The two watches' passes. The process watch: one pass (snapshot, decision, heap trim) with 300
// processes in scope, beside the bare snapshot and the /proc floor of the same run, and the trim
// alone. The window watch: one pass over 50 windows with 20 title rows, when DISPLAY names a
// throwaway display with a window manager (else it is skipped).

#include "admin/RestrictionRules.h"
#include "admin/Watches.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/X11WindowSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tavolin;

namespace {

constexpr int ChildCount = 300;

LinuxProcessTable *table = nullptr;

// The delivered rows and a few of the operator's, with the children's program among them.
restrictions::RuleTable rules()
{
    QList<restrictions::ProgramRule> rows;
    for (const char *name : {"tavolin", "fetchvane", "controltavolin", "x-www-browser", "firefox-esr", "chromium",
             "chrome_crashpad_handler", "xdg-open", "xdg-mime", "gio", "exo-open", "pcmanfm", "thunar", "nautilus",
             "pavucontrol", "libreoffice", "soffice", "oosplash", "soffice.bin", "wscntfy.exe", "pptview.exe",
             "powerpnt.exe", "vlc", "gimp"}) {
        rows.append({QLatin1String(name), 10});
    }
    rows.append({QStringLiteral("sleep"), 0});
    return restrictions::RuleTable(rows);
}

void BM_ProcessWatchPass(benchmark::State &state)
{
    const restrictions::RuleTable table_ = rules();
    const programnames::ProgramList allowed(restrictions::alwaysAllowedNames());
    const bool trim = state.range(0) != 0;
    qsizetype ending = 0;
    for (auto _ : state) {
        const QList<ProcessInfo> snapshot = table->snapshot();
        ending = restrictions::processesToEnd(snapshot, true, allowed, table_).size();
        if (trim) {
            table->trimWorkingSet();
        }
    }
    state.counters["ending"] = double(ending);
}
BENCHMARK(BM_ProcessWatchPass)->ArgName("trim")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Snapshot(benchmark::State &state)
{
    qsizetype inScope = 0;
    for (auto _ : state) {
        const QList<ProcessInfo> list = table->snapshot();
        inScope = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["in_scope"] = double(inScope);
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void BM_Trim(benchmark::State &state)
{
    for (auto _ : state) {
        table->trimWorkingSet();
    }
}
BENCHMARK(BM_Trim)->Unit(benchmark::kMicrosecond);

// The same floor as the snapshot benchmark: one unbuffered read of /proc/N/stat per process.
void BM_ReadEveryStatFloor(benchmark::State &state)
{
    int processes = 0;
    for (auto _ : state) {
        processes = 0;
        char buffer[1024];
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) {
                continue;
            }
            const std::string path = "/proc/" + name + "/stat";
            std::FILE *file = std::fopen(path.c_str(), "re");
            if (!file) {
                continue;
            }
            std::setvbuf(file, nullptr, _IONBF, 0);
            benchmark::DoNotOptimize(std::fread(buffer, 1, sizeof(buffer), file));
            std::fclose(file);
            ++processes;
        }
    }
    state.counters["processes"] = processes;
}
BENCHMARK(BM_ReadEveryStatFloor)->Unit(benchmark::kMicrosecond);

void BM_WindowWatchPass(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    auto windows = X11WindowSystem::open();
    if (!windows) {
        state.SkipWithError(qPrintable(windows.error()));
        return;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const qsizetype already = windows.value()->topLevelWindows().size();
    for (int i = 0; i < 50; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, 0, nullptr);
        const QByteArray title = "Documento " + QByteArray::number(i) + " - Editor";
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.constData());
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    const QDeadlineTimer deadline(10000);
    while (windows.value()->topLevelWindows().size() < already + 50 && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    // Twenty rows that match none of them: the steady state of a watched desktop.
    QStringList captions;
    for (int i = 0; i < 20; ++i) {
        captions << QStringLiteral("prohibido %1").arg(i);
    }
    QHash<quint64, qint64> asked;
    qsizetype seen = 0;
    for (auto _ : state) {
        const QList<quint64> closed =
            closeCaptionedWindows(*windows.value(), captions, asked, QDeadlineTimer::current().deadline(), 0, 1000);
        benchmark::DoNotOptimize(closed.constData());
        seen = windows.value()->topLevelWindows().size();
    }
    state.counters["windows"] = double(seen);
    xcb_disconnect(c);
}
BENCHMARK(BM_WindowWatchPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Constructed before the children so that this process is already their subreaper.
    LinuxProcessTable processes;
    table = &processes;
    std::vector<std::unique_ptr<QProcess>> children;
    children.reserve(ChildCount);
    for (int i = 0; i < ChildCount; ++i) {
        auto child = std::make_unique<QProcess>();
        // No pipes: 300 children must not run this process out of file descriptors.
        child->setStandardInputFile(QProcess::nullDevice());
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setStandardErrorFile(QProcess::nullDevice());
        child->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        if (!child->waitForStarted()) {
            std::fprintf(stderr, "could not start child %d\n", i);
            break;
        }
        children.push_back(std::move(child));
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Each child is ended by the pid its QProcess started, and waited for.
    for (const auto &child : children) {
        child->kill();
        child->waitForFinished();
    }
    return 0;
}
