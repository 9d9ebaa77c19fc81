// Start-up to the bar shown, over a fresh delivered database (the upgrade creates Botons and
// adds columns) and over an already upgraded one (every upgrade block is refused at once).
// Also reports the resident memory of the process once a kiosk is up.
#include "bench/support/QuietTerminal.h"
#include "data/CreaCampsiTaules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

QString sourceDir()
{
    return QStringLiteral(TAVOLIN_SOURCE_DIR);
}

QString buildDir()
{
    return QStringLiteral(TAVOLIN_BUILD_DIR);
}

// The acceptor's end of a pseudo-terminal pair that lives as long as the process.
QString acceptorDevice;

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void prepareController(const QString &controller, bool upgraded)
{
    QDir(controller).removeRecursively();
    QDir().mkpath(controller);
    CopiaElement(buildDir() + QStringLiteral("/dist/BD"), controller);
    CopiaElement(sourceDir() + QStringLiteral("/dist/idiomes"), controller);
    QFile platform(controller + QStringLiteral("/tavolin-platform.ini"));
    platform.open(QIODevice::WriteOnly);
    platform.write(QStringLiteral("[serial]\nCOM1=%1\n[folders]\ndocuments=%2/docs\ndesktop=%2/desk\nwipe=\n")
                       .arg(acceptorDevice, controller)
                       .toUtf8());
    platform.close();
    if (upgraded) {
        // Running the upgrade once leaves an upgraded file behind.
        if (!CreaCampsiTaules(controller + QStringLiteral("/BD/"))) {
            qFatal("the benchmark's database cannot be upgraded");
        }
    }
}

void startToBarShown(benchmark::State &state, bool upgraded)
{
    QTemporaryDir dir;
    const QString controller = dir.filePath(QStringLiteral("controller"));
    for (auto _ : state) {
        state.PauseTiming();
        prepareController(controller, upgraded);
        auto platform = quietPlatform(controller);
        state.ResumeTiming();
        Terminal terminal(controller, *platform);
        if (terminal.start() != Terminal::StartOutcome::Running) {
            state.SkipWithError("the terminal did not start");
            break;
        }
        terminal.menuPrincipal()->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // A kiosk is up: what it holds in memory, measured once its first events have run.
        state.counters["rss_kib"] = double(residentKiB());
        terminal.endProgram();
        state.ResumeTiming();
    }
}

void BM_StartFreshDatabase(benchmark::State &state)
{
    startToBarShown(state, false);
}

void BM_StartUpgradedDatabase(benchmark::State &state)
{
    startToBarShown(state, true);
}

} // namespace

BENCHMARK(BM_StartFreshDatabase)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpgradedDatabase)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        return 1;
    }
    acceptorDevice = QString::fromLocal8Bit(::ptsname(master));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
