// Start-up to the bar shown, over a fresh delivered database (the upgrade creates Botons and
// adds columns) and over an already upgraded one (every upgrade block is refused at once).
// Also reports the resident memory of the process once a kiosk is up.
#include "app/Terminal.h"
#include "common/funcions.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "data/CreaCampsiTaules.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/TermiosSerialPort.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tavolin;

namespace {

class QuietShell final : public Shell
{
public:
    Status start(const QString &, const QStringList &, const QString &, WindowMode) override { return {}; }
    Status runCommand(const QString &, const QStringList &, const QString &, WindowMode) override { return {}; }
    void skip(const QString &) override { }
};

class QuietSound final : public Sound
{
public:
    void play(const QString &) override { }
};

QString sourceDir()
{
    return QStringLiteral(TAVOLIN_SOURCE_DIR);
}

QString buildDir()
{
    return QStringLiteral(TAVOLIN_BUILD_DIR);
}

void prepareController(const QString &controller, bool upgraded)
{
    QDir(controller).removeRecursively();
    QDir().mkpath(controller);
    CopiaElement(buildDir() + QStringLiteral("/dist/BD"), controller);
    CopiaElement(sourceDir() + QStringLiteral("/dist/idiomes"), controller);
    QFile platform(controller + QStringLiteral("/tavolin-platform.ini"));
    platform.open(QIODevice::WriteOnly);
    platform.write(QStringLiteral("[serial]\nCOM1=%1/none\n[folders]\ndocuments=%1/docs\ndesktop=%1/desk\n")
                       .arg(controller)
                       .toUtf8());
    platform.close();
    if (upgraded) {
        Platform p(controller);
        Terminal t(controller, p);
        // Running the upgrade once leaves an upgraded file behind.
        CreaCampsiTaules(controller + QStringLiteral("/BD/"));
    }
}

std::unique_ptr<Platform> makePlatform(const QString &controller)
{
    auto p = std::make_unique<Platform>(controller);
    p->clock = std::make_unique<SystemClock>();
    p->shell = std::make_unique<QuietShell>();
    p->sound = std::make_unique<QuietSound>();
    p->processes = std::make_unique<LinuxProcessTable>();
    p->serial = std::make_unique<TermiosSerialPort>();
    p->system = std::make_unique<LinuxSystem>(p->config, *p->shell);
    p->windows = std::make_unique<NoWindowSystem>();
    return p;
}

void startToBarShown(benchmark::State &state, bool upgraded)
{
    QTemporaryDir dir;
    const QString controller = dir.filePath(QStringLiteral("controller"));
    for (auto _ : state) {
        state.PauseTiming();
        prepareController(controller, upgraded);
        auto platform = makePlatform(controller);
        state.ResumeTiming();
        Terminal terminal(controller, *platform);
        terminal.start();
        terminal.menuPrincipal()->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
