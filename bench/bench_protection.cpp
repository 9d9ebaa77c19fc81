// Protecting and unprotecting against the file hive of the policies: every value of the policy
// table written in order, as at every start and on the console's buttons.
#include "admin/Proteccio.h"
#include "bench/support/QuietTerminal.h"
#include "platform/linux/FilePolicyStore.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

void BM_ProtectUnprotect(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString controller = dir.filePath(QStringLiteral("controller"));
    QDir().mkpath(controller);
    auto platform = quietPlatform(controller);
    platform->policies = std::make_unique<FilePolicyStore>(dir.filePath(QStringLiteral("policies.ini")));
    Terminal terminal(controller, *platform);
    if (!proteccio::createPolicyKeys(*platform->policies)) {
        state.SkipWithError("cannot create the policy keys");
        return;
    }
    SystemProtection protection(terminal);
    bool protect = true;
    for (auto _ : state) {
        const Status status = protect ? protection.protect() : protection.unprotect();
        if (!status) {
            state.SkipWithError(qPrintable(status.error()));
            break;
        }
        protect = !protect;
    }
}

// The same state applied again, as at a start after a start.
void BM_ProtectAgain(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString controller = dir.filePath(QStringLiteral("controller"));
    QDir().mkpath(controller);
    auto platform = quietPlatform(controller);
    platform->policies = std::make_unique<FilePolicyStore>(dir.filePath(QStringLiteral("policies.ini")));
    Terminal terminal(controller, *platform);
    if (!proteccio::createPolicyKeys(*platform->policies)) {
        state.SkipWithError("cannot create the policy keys");
        return;
    }
    SystemProtection protection(terminal);
    (void)protection.protect();
    for (auto _ : state) {
        const Status status = protection.protect();
        if (!status) {
            state.SkipWithError(qPrintable(status.error()));
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ProtectUnprotect)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ProtectAgain)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
