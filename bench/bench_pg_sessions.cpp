// Saved sessions on a private PostgreSQL server over its Unix socket: a save and a recovery
// through the store (plain-text passwords, so the hash does not count). Counters: "median_ms"
// and "max_ms" over the single operations. The fleet's balance under load is
// tools/sessions-balance with a "pg:" store.
#include "common/DateTime.h"
#include "platform/linux/PgSessionStore.h"
#include "support/PgServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tavolin;

namespace {

constexpr int Operations = 500;

test::PgServer &server()
{
    static test::PgServer s;
    static const bool started = s.start();
    (void)started;
    return s;
}

std::unique_ptr<PgSessionStore> store(const QString &database)
{
    if (!server().psql(QStringLiteral("CREATE DATABASE ") + database)) {
        return nullptr;
    }
    PgSessionStore::Settings settings;
    settings.connection = server().connection(database);
    settings.passFile = server().passFile();
    auto made = std::make_unique<PgSessionStore>(settings);
    return made->open().ok() ? std::move(made) : nullptr;
}

SavedSession entry(int i)
{
    SavedSession session;
    session.user = QStringLiteral("u") + QString::number(i);
    session.password = QStringLiteral("pw");
    session.remainingMsecs = (i % 7200 + 1) * 1000;
    session.expiry = datetime::neverExpires();
    return session;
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

void BM_PgSave(benchmark::State &state)
{
    auto s = store(QStringLiteral("bench_save"));
    if (!s) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const StoreOutcome saved = s->save(entry(i++), {});
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!saved.ok()) {
            state.SkipWithError(qPrintable(saved.detail));
            break;
        }
    }
    report(state, times);
}

void BM_PgRecover(benchmark::State &state)
{
    auto s = store(QStringLiteral("bench_recover"));
    if (!s) {
        state.SkipWithError("no PostgreSQL server");
        return;
    }
    for (int i = 0; i < Operations; ++i) {
        (void)s->save(entry(i), {});
    }
    std::vector<double> times;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto found = s->find(QStringLiteral("U") + QString::number(i++));
        const StoreOutcome claimed = found && found.value().size() == 1
            ? s->claim(found.value().first(), {})
            : StoreOutcome::fail(StoreError::Failed, QStringLiteral("not found"));
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!claimed.ok()) {
            state.SkipWithError(qPrintable(claimed.detail));
            break;
        }
    }
    report(state, times);
}

} // namespace

BENCHMARK(BM_PgSave)->Iterations(Operations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgRecover)->Iterations(Operations)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
