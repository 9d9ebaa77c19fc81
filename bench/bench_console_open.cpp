// Opening the operator's console: loading the settings into its fields, localising it from the
// language file and showing it, on the offscreen platform. Goal: under 100 ms an opening.
#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"
#include "common/funcions.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString sourceDir()
{
    const QString source = qEnvironmentVariable("TAVOLIN_SOURCE_DIR");
    return source.isEmpty() ? QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/..") : source;
}

// A controller folder with the delivered language files, a database folder, a settings file and
// customer folders of its own (the console reads their names from the platform file).
bool prepareController(const QString &controller)
{
    // The database folder exists: a missing one is reported with a message that waits for a click.
    if (!CopiaElement(sourceDir() + QStringLiteral("/dist/idiomes"), controller) ||
        !QDir().mkpath(controller + QStringLiteral("/BD"))) {
        return false;
    }
    QFile platform(controller + QStringLiteral("/tavolin-platform.ini"));
    QFile settings(controller + QStringLiteral("/infoTavolin.ini"));
    if (!platform.open(QIODevice::WriteOnly) || !settings.open(QIODevice::WriteOnly)) {
        return false;
    }
    platform.write(QStringLiteral("[folders]\ndocuments=%1/docs\ndesktop=%1/desk\nwipe=\nprofiles=%1/profiles\n")
                       .arg(controller)
                       .toUtf8());
    settings.write("[settings]\r\nidioma=esp\r\ndura=30\r\nMoneda=EUR\r\n[correu]\r\nINDEXPERIODE=2\r\n");
    return true;
}

void BM_OpenConsole(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString controller = folder.path() + QStringLiteral("/controller");
    if (!folder.isValid() || !prepareController(controller)) {
        state.SkipWithError("cannot prepare the controller folder");
        return;
    }
    Platform platform(controller);
    platform.clock = std::make_unique<SystemClock>();
    platform.shell = std::make_unique<QuietShell>();
    Terminal terminal(controller, platform);
    TfrmConfiguracio console(terminal);
    for (auto _ : state) {
        console.show();
        state.PauseTiming();
        console.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenConsole)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
