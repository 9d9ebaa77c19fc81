// Localising the console: the largest form, every key of its section and its messages, from a
// delivered language file. Goal: well under 10 ms a run, file reading included.
#include "bench/support/WidgetsBenchmarkMain.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "tests/menus/StandInForm.h"

#include <QApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace tavolin;

namespace {

QString controllerFolder()
{
    QString source = qEnvironmentVariable("TAVOLIN_SOURCE_DIR");
    if (source.isEmpty()) {
        source = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/..");
    }
    return source + QStringLiteral("/dist");
}

// One localisation run as the console does it: open the file, then every key.
void BM_LocaliseConsole(benchmark::State &state)
{
    const FormTexts &texts = formTexts(FormId::Configuracio);
    const auto form = test::standInForm(texts);
    const QString folder = controllerFolder();
    if (!LanguageTexts::forLanguage(folder, QStringLiteral("esp")).hasFile()) {
        state.SkipWithError("no delivered language file");
        return;
    }
    state.counters["controls"] = static_cast<double>(form->findChildren<QWidget *>().size());
    for (auto _ : state) {
        const LocalisedTexts kept = localise(form.get(), texts, folder, QStringLiteral("esp"));
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(BM_LocaliseConsole)->Unit(benchmark::kMillisecond);

// The two halves of a run: reading the file, and the lookups and widget updates.
void BM_ReadLanguageFile(benchmark::State &state)
{
    const QString folder = controllerFolder();
    for (auto _ : state) {
        const LanguageTexts language = LanguageTexts::forLanguage(folder, QStringLiteral("esp"));
        benchmark::DoNotOptimize(language.hasFile());
    }
}
BENCHMARK(BM_ReadLanguageFile)->Unit(benchmark::kMillisecond);

void BM_ApplyConsoleTexts(benchmark::State &state)
{
    const FormTexts &texts = formTexts(FormId::Configuracio);
    const auto form = test::standInForm(texts);
    const LanguageTexts language = LanguageTexts::forLanguage(controllerFolder(), QStringLiteral("esp"));
    for (auto _ : state) {
        const LocalisedTexts kept = localise(form.get(), texts, language);
        benchmark::DoNotOptimize(kept.size());
    }
}
BENCHMARK(BM_ApplyConsoleTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
