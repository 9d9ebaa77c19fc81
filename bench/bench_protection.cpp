// Protecting and unprotecting against the file hive of the policies: every value of the policy
// table written in order, as at every start and on the console's buttons.
#include "admin/Proteccio.h"
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"
#include "platform/linux/FilePolicyStore.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

// A terminal (not started) whose policies live in a file hive with every key created.
struct ProtectionRig
{
    ProtectionRig()
        : controller(dir.filePath(QStringLiteral("controller")))
    {
        QDir().mkpath(controller);
        platform = quietPlatform(controller);
        platform->policies = std::make_unique<FilePolicyStore>(dir.filePath(QStringLiteral("policies.ini")));
        terminal = std::make_unique<Terminal>(controller, *platform);
        ready = proteccio::createPolicyKeys(*platform->policies).ok();
        protection = std::make_unique<SystemProtection>(*terminal);
    }

    QTemporaryDir dir;
    QString controller;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<SystemProtection> protection;
    bool ready = false;
};

void BM_ProtectUnprotect(benchmark::State &state)
{
    ProtectionRig rig;
    if (!rig.ready) {
        state.SkipWithError("cannot create the policy keys");
        return;
    }
    SystemProtection &protection = *rig.protection;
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
    ProtectionRig rig;
    if (!rig.ready) {
        state.SkipWithError("cannot create the policy keys");
        return;
    }
    SystemProtection &protection = *rig.protection;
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
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
