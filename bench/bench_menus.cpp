// The customer menus: creating and showing the background link menu, a group click, a language
// switch, and building the applications menu, on the offscreen platform over the delivered
// files. Goals: creation under 100 ms with a 1024x768 background, showing with 19 quick-access
// buttons under 30 ms, a group click under 5 ms, a language switch under 30 ms, the
// applications menu with 50 entries under 50 ms.
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"
#include "data/Database.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuDeFons.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

bool addApplications(Terminal &terminal, int count, bool quickAccess)
{
    Database db;
    if (!db.open(terminal.path(QStringLiteral("BD/data.mdb")))) {
        return false;
    }
    if (!db.exec(QStringLiteral("DELETE FROM AplicacionsMenu"))) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const Status added = db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, "
                                                    "accesdirecte) VALUES (?, 'true', ?, NULL, ?)"),
            {QStringLiteral("Program %1").arg(i), QStringLiteral("botons/botonsAplicacions/Navegador.bmp"),
                quickAccess ? 1 : 0});
        if (!added) {
            return false;
        }
    }
    return true;
}

void BM_CreateBackgroundMenu(benchmark::State &state)
{
    QuietTerminal rig;
    if (!rig.terminal()) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    for (auto _ : state) {
        TfrmMenudeFons menu(*rig.terminal());
        menu.FormCreate();
        benchmark::DoNotOptimize(menu.imgFons);
    }
}
BENCHMARK(BM_CreateBackgroundMenu)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ShowBackgroundMenu19QuickAccess(benchmark::State &state)
{
    QuietTerminal rig;
    if (!rig.terminal() || !addApplications(*rig.terminal(), 19, true)) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    TfrmMenudeFons *menu = rig.terminal()->menudeFons();
    menu->hide();
    for (auto _ : state) {
        menu->show();
        state.PauseTiming();
        if (menu->quickAccessButtons().size() != 19) {
            state.SkipWithError("not 19 quick-access buttons");
        }
        menu->hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowBackgroundMenu19QuickAccess)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_GroupClick(benchmark::State &state)
{
    QuietTerminal rig;
    if (!rig.terminal()) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    TfrmMenudeFons *menu = rig.terminal()->menudeFons();
    menu->show();
    int group = 0;
    for (auto _ : state) {
        menu->groupClick(group % 5 + 1);
        ++group;
    }
}
BENCHMARK(BM_GroupClick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LanguageSwitch(benchmark::State &state)
{
    QuietTerminal rig;
    if (!rig.terminal()) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    TfrmMenudeFons *menu = rig.terminal()->menudeFons();
    menu->show();
    const QStringList codes{QStringLiteral("ale"), QStringLiteral("esp")};
    int i = 0;
    for (auto _ : state) {
        menu->flagClick(codes[i++ % 2]);
    }
}
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BuildApplicationsMenu50(benchmark::State &state)
{
    QuietTerminal rig;
    if (!rig.terminal() || !addApplications(*rig.terminal(), 50, false)) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    for (auto _ : state) {
        TfrmMenuAplicacions menu(*rig.terminal());
        menu.FormCreate();
        if (menu.entries().size() != 50) {
            state.SkipWithError("not 50 entries");
        }
    }
}
BENCHMARK(BM_BuildApplicationsMenu50)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetsBenchmarks(argc, argv);
}
