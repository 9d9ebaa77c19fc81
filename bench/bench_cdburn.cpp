// Staging and burning 100 MB, each beside the command-line tool doing the same in the same run:
// CopiaElement against `cp -a`, and the in-process recorder against the `xorriso` program.

#include "common/funcions.h"
#include "platform/linux/LibisoburnCdBurner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tavolin;

namespace {

constexpr qint64 TreeBytes = 100LL << 20;

// 100 MB in 20 files of 5 MB over two folders, written once.
const QString &sourceTree()
{
    static QTemporaryDir dir;
    static const QString tree = [] {
        const QString root = dir.filePath(QStringLiteral("tree"));
        QRandomGenerator random(7);
        QByteArray block(5 << 20, Qt::Uninitialized);
        for (int i = 0; i < 20; ++i) {
            const QString folder = root + (i % 2 ? QStringLiteral("/fotos") : QStringLiteral("/documentos"));
            QDir().mkpath(folder);
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            QFile file(folder + QStringLiteral("/archivo%1.bin").arg(i));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(block);
            }
        }
        return root;
    }();
    return tree;
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

void BM_StageCopiaElement(benchmark::State &state)
{
    const QString source = sourceTree();
    for (auto _ : state) {
        QTemporaryDir target;
        if (!CopiaElement(source, target.path())) {
            state.SkipWithError("copy failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes);
}

void BM_StageCpA(benchmark::State &state)
{
    const QString source = sourceTree();
    for (auto _ : state) {
        QTemporaryDir target;
        if (!run(QStringLiteral("cp"), {QStringLiteral("-a"), source, target.path()})) {
            state.SkipWithError("cp failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes);
}

void BM_BurnInProcess(benchmark::State &state)
{
    const QString source = sourceTree();
    for (auto _ : state) {
        QTemporaryDir out;
        LibisoburnCdBurner burner(
            {source, QStringLiteral("stdio:") + out.filePath(QStringLiteral("cd.iso")), 703LL << 20});
        bool done = false;
        BurnResult result;
        QObject::connect(&burner, &CdBurner::readyToWrite, &burner, &CdBurner::proceed);
        QObject::connect(&burner, &CdBurner::finished, [&](const BurnResult &r) {
            result = r;
            done = true;
        });
        burner.startBurn(QStringLiteral("BENCH"));
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        if (result.outcome != BurnOutcome::Written) {
            state.SkipWithError("burn failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes);
}

void BM_BurnXorrisoProgram(benchmark::State &state)
{
    const QString source = sourceTree();
    for (auto _ : state) {
        QTemporaryDir out;
        if (!run(QStringLiteral("xorriso"),
                {QStringLiteral("-abort_on"), QStringLiteral("FAILURE"), QStringLiteral("-local_charset"),
                    QStringLiteral("UTF-8"), QStringLiteral("-charset"), QStringLiteral("UTF-8"),
                    QStringLiteral("-outdev"), QStringLiteral("stdio:") + out.filePath(QStringLiteral("cd.iso")),
                    QStringLiteral("-joliet"), QStringLiteral("on"), QStringLiteral("-rockridge"), QStringLiteral("on"),
                    QStringLiteral("-volid"), QStringLiteral("BENCH"), QStringLiteral("-map"), source,
                    QStringLiteral("/"), QStringLiteral("-commit")})) {
            state.SkipWithError("xorriso failed");
        }
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes);
}

} // namespace

BENCHMARK(BM_StageCopiaElement)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StageCpA)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BurnInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BurnXorrisoProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
