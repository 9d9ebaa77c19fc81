// The fleet's saved-sessions list on loopback against pyftpdlib: a save and a recovery end to
// end through the FTP store (plain-text passwords, so the hash does not count), and the purge of
// a list of 1000 entries, as list work alone and as one locked transaction.
// Counters: "median_ms" and "max_ms" over the single operations (a one-second stall shows in max).
#include "common/DateTime.h"
#include "platform/linux/CurlFtpEngine.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/UsuarisList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tavolin;

namespace {

constexpr int Operations = 200;
constexpr int ListEntries = 1000;

struct Server
{
    Server()
    {
        QDir(root.path()).mkpath(QStringLiteral("B1234"));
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
    bool writeList(const QByteArray &bytes) const
    {
        QFile file(root.filePath(QStringLiteral("B1234/usuaris.ini")));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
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

struct Store
{
    Store()
    {
        FtpSessionStore::Settings settings;
        settings.account = {server().server(), QStringLiteral("rw"), QStringLiteral("rw-secret")};
        settings.taxLetter = QStringLiteral("B");
        settings.taxDigits = QStringLiteral("1234");
        settings.localCopy = local.filePath(QStringLiteral("usuaris.ini"));
        settings.owner = QStringLiteral("BENCH");
        store = std::make_unique<FtpSessionStore>(engine, settings);
    }
    QTemporaryDir local;
    CurlFtpEngine engine{CurlFtpSettings{10, {}, {}}};
    std::unique_ptr<FtpSessionStore> store;
};

SavedSession entry(int i, const QDate &expiry)
{
    SavedSession session;
    session.user = QStringLiteral("u") + QString::number(i);
    session.password = QStringLiteral("pw");
    session.remainingMsecs = (i % 7200 + 1) * 1000;
    session.expiry = expiry;
    return session;
}

// A list of `count` entries, every other one expired.
QByteArray bigList(int count, const QDate &today)
{
    IniDocument list = IniDocument::parse({});
    for (int i = 0; i < count; ++i) {
        usuaris::append(list, entry(i, i % 2 ? today.addDays(-3) : today.addDays(30)), Regional::standard());
    }
    return list.toBytes();
}

void report(benchmark::State &state, std::vector<double> &times)
{
    if (times.empty()) {
        return;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["max_ms"] = times.back();
}

void BM_FtpSave(benchmark::State &state)
{
    (void)server().writeList({});
    Store s;
    if (!s.store->open().ok()) {
        state.SkipWithError("no FTP server");
        return;
    }
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const StoreOutcome saved = s.store->save(entry(i++, datetime::neverExpires()), {});
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!saved.ok()) {
            state.SkipWithError(qPrintable(saved.detail));
            break;
        }
    }
    report(state, times);
}

void BM_FtpRecover(benchmark::State &state)
{
    IniDocument list = IniDocument::parse({});
    for (int i = 0; i < Operations; ++i) {
        usuaris::append(list, entry(i, datetime::neverExpires()), Regional::standard());
    }
    (void)server().writeList(list.toBytes());
    Store s;
    if (!s.store->open().ok()) {
        state.SkipWithError("no FTP server");
        return;
    }
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto found = s.store->find(QStringLiteral("U") + QString::number(i++));
        const StoreOutcome claimed = found && found.value().size() == 1
            ? s.store->claim(found.value().first(), {})
            : StoreOutcome::fail(StoreError::Failed, QStringLiteral("not found"));
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!claimed.ok()) {
            state.SkipWithError(qPrintable(claimed.detail));
            break;
        }
    }
    report(state, times);
}

void BM_PurgeListWork(benchmark::State &state)
{
    const QDate today = QDate::currentDate();
    const QByteArray bytes = bigList(ListEntries, today);
    for (auto _ : state) {
        IniDocument list = IniDocument::parse(bytes);
        const usuaris::PurgeReport report = usuaris::purgeExpired(list, today, Regional::standard());
        benchmark::DoNotOptimize(list.toBytes());
        if (report.removed.size() != ListEntries / 2) {
            state.SkipWithError("wrong purge");
            break;
        }
    }
}

void BM_PurgeOneTransaction(benchmark::State &state)
{
    const QDate today = QDate::currentDate();
    const QByteArray bytes = bigList(ListEntries, today);
    Store s;
    if (!s.store->open().ok()) {
        state.SkipWithError("no FTP server");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        (void)server().writeList(bytes);
        state.ResumeTiming();
        const Result<int> purged = s.store->purge(today);
        if (!purged || purged.value() != ListEntries / 2) {
            state.SkipWithError("purge failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_FtpSave)->Iterations(Operations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FtpRecover)->Iterations(Operations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurgeListWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurgeOneTransaction)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
