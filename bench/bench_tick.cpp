// The per-second work of the kiosk clock's logic, and the cost of one coin message.
#include "kiosk/Bonificacio.h"
#include "kiosk/CoinMessages.h"
#include "kiosk/Credit.h"
#include "kiosk/CreditClock.h"

#include <benchmark/benchmark.h>

using namespace tavolin;

static void BM_ClockTickAndLabel(benchmark::State &state)
{
    CreditClock clock;
    clock.set(100LL * 3'600'000);
    clock.start(0);
    qint64 now = 0;
    for (auto _ : state) {
        now += 1000;
        const CreditClock::TickResult result = clock.tick(now);
        benchmark::DoNotOptimize(result);
        QString label = clock.label();
        benchmark::DoNotOptimize(label);
        if (!clock.hasCredit()) {
            clock.set(100LL * 3'600'000);
        }
    }
}
BENCHMARK(BM_ClockTickAndLabel);

static void BM_CoinMessageToCredit(benchmark::State &state)
{
    BonusSettings bonus;
    bonus.timeMode = true;
    for (int i = 0; i < BonusSettings::Bands; ++i) {
        bonus.timeBands[i] = {i * 3'600'000LL, (i + 2) * 3'600'000LL, Money::fromUnits(10 * (i + 1))};
    }
    const std::optional<Money> factor = Money::parse(QStringLiteral("0,5"));
    const Money price = Money::fromUnits(30);
    CoinMessageBuffer buffer;
    qint64 now = 0;
    for (auto _ : state) {
        // Split as a poll may find it.
        buffer.append(QByteArrayLiteral("A01"), now);
        buffer.append(QByteArrayLiteral("20B"), now += 1000);
        const std::optional<CoinMessage> message = CoinMessage::parse(*buffer.takeMessage());
        const CoinCredit credit = computeCredit(*message, factor, price, bonus, 5'400'000);
        benchmark::DoNotOptimize(credit);
    }
}
BENCHMARK(BM_CoinMessageToCredit);

static void BM_CoinMessageWithFactorText(benchmark::State &state)
{
    // As the form runs it: the conversion field's text is parsed at every message.
    const QString factorText = QStringLiteral("0,5");
    const Money price = Money::fromUnits(30);
    const BonusSettings bonus;
    CoinMessageBuffer buffer;
    for (auto _ : state) {
        buffer.append(QByteArrayLiteral("A0120B"));
        const std::optional<CoinMessage> message = CoinMessage::parse(*buffer.takeMessage());
        const CoinCredit credit = computeCredit(*message, Money::parse(factorText), price, bonus, 0);
        benchmark::DoNotOptimize(credit);
    }
}
BENCHMARK(BM_CoinMessageWithFactorText);

BENCHMARK_MAIN();
