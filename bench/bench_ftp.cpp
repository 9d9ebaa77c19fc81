// FTP on loopback against pyftpdlib: one get and one put through the engine beside the curl
// command line doing the same on one connection, and one shared-file transaction.
// Counters: "median_ms" and "max_ms" of the single operations (a one-second stall shows in the maximum).
#include "net/SharedFile.h"
#include "platform/linux/CurlFtpEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace tavolin;

namespace {

constexpr int Operations = 200;

struct Server
{
    Server()
    {
        QFile file(root.filePath("small.bin"));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(10000, 'x'));
        file.close();
        process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAVOLIN_SOURCE_DIR "/tests/support/ftp_server.py"), QStringLiteral("--root"), root.path()});
        process.waitForStarted();
        while (!process.canReadLine() && process.waitForReadyRead(10000)) { }
        port = process.readLine().trimmed().mid(5).toInt();
    }
    ~Server()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QByteArray url(const QString &name) const
    {
        return QStringLiteral("ftp://rw:rw-secret@127.0.0.1:%1/%2").arg(port).arg(name).toLatin1();
    }

    QTemporaryDir root;
    QProcess process;
    int port = 0;
};

Server &server()
{
    static Server s;
    return s;
}

void report(benchmark::State &state, std::vector<double> &times)
{
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["max_ms"] = times.back();
    }
}

void engineOperation(benchmark::State &state, bool put)
{
    QTemporaryDir local;
    CurlFtpEngine engine(CurlFtpSettings{10, {}, {}});
    auto session = engine.connect({server().server(), QStringLiteral("rw"), QStringLiteral("rw-secret")});
    if (!session || !session.value()->setLocalDir(local.path())) {
        state.SkipWithError("no FTP server");
        return;
    }
    QFile file(local.filePath("small.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(10000, 'y'));
    file.close();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const FtpStatus status = put ? session.value()->putFile(QStringLiteral("small.bin"))
                                     : session.value()->getFile(QStringLiteral("small.bin"));
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!status) {
            state.SkipWithError(qPrintable(status.error().text));
            break;
        }
    }
    report(state, times);
}

void curlOperations(benchmark::State &state, bool put)
{
    QTemporaryDir local;
    QFile file(local.filePath("small.bin"));
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(10000, 'y'));
    file.close();
    for (auto _ : state) {
        // One command line, one connection, Operations transfers: its time per transfer.
        QStringList arguments{QStringLiteral("-s")};
        for (int i = 0; i < Operations; ++i) {
            if (put) {
                arguments << QStringLiteral("-T") << file.fileName();
            } else {
                arguments << QStringLiteral("-o") << QStringLiteral("/dev/null");
            }
            arguments << QString::fromLatin1(server().url(QStringLiteral("small.bin")));
        }
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        curl.waitForFinished(120000);
        state.SetIterationTime(t.nsecsElapsed() / 1e9 / Operations);
        if (curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

void BM_EngineGet(benchmark::State &state)
{
    engineOperation(state, false);
}
void BM_EnginePut(benchmark::State &state)
{
    engineOperation(state, true);
}
void BM_CurlCommandLineGet(benchmark::State &state)
{
    curlOperations(state, false);
}
void BM_CurlCommandLinePut(benchmark::State &state)
{
    curlOperations(state, true);
}

void BM_SharedFileTransaction(benchmark::State &state)
{
    QDir(server().root.path()).mkpath(QStringLiteral("B1234"));
    CurlFtpEngine engine(CurlFtpSettings{10, {}, {}});
    auto session = engine.connect({server().server(), QStringLiteral("rw"), QStringLiteral("rw-secret")});
    if (!session || !session.value()->setServerDir(QStringLiteral("/B1234"))) {
        state.SkipWithError("no FTP server");
        return;
    }
    int n = 0;
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        SharedFileTransaction::Options options;
        options.owner = QStringLiteral("BENCH");
        SharedFileTransaction transaction(*session.value(), QStringLiteral("usuaris.ini"), options);
        const auto result = transaction.run([&](QByteArray &contents) {
            contents = "[settings]\r\nn=" + QByteArray::number(++n) + "\r\n";
            return true;
        });
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!result.committed()) {
            state.SkipWithError(qPrintable(result.error.text));
            break;
        }
    }
    report(state, times);
}

} // namespace

BENCHMARK(BM_EngineGet)->Iterations(Operations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommandLineGet)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePut)->Iterations(Operations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlCommandLinePut)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedFileTransaction)->Iterations(Operations)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
