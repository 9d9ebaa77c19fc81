// The process snapshot that the process watch takes twice a second, with 300 processes in scope,
// beside its floor: reading /proc/N/stat once for every process on the machine.

#include "platform/linux/LinuxProcessTable.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ChildCount = 300;

bool isPid(const std::string &name)
{
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front()));
}

void BM_Snapshot(benchmark::State &state)
{
    const tavolin::LinuxProcessTable table;
    qsizetype inScope = 0;
    for (auto _ : state) {
        const QList<tavolin::ProcessInfo> list = table.snapshot();
        inScope = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["in_scope"] = static_cast<double>(inScope);
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// Standard-library reads without buffering: one open, read and close per process, as the
// snapshot itself does for every process before it looks at those in scope.
void BM_ReadEveryStatFloor(benchmark::State &state)
{
    int processes = 0;
    for (auto _ : state) {
        processes = 0;
        char buffer[1024];
        for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (!isPid(name)) {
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Constructed before the children so that this process is already their subreaper.
    const tavolin::LinuxProcessTable table;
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
