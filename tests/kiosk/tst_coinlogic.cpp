#include "kiosk/Bonificacio.h"
#include "kiosk/CoinMessages.h"
#include "kiosk/Credit.h"

#include <QTest>

using namespace tavolin;

namespace {

Money money(const char *text)
{
    return *Money::parse(QLatin1String(text));
}

qint64 at(int h, int m, int s = 0, int ms = 0)
{
    return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

} // namespace

Q_DECLARE_METATYPE(tavolin::BonusSettings)

class TestCoinLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseMessage_data();
    void parseMessage();
    void framing_data();
    void framing();
    void staleFragmentIsDropped();
    void floodIsCapped();
    void frameAndLargestCount_data();
    void frameAndLargestCount();
    void record_data();
    void record();
    void bonus_data();
    void bonus();
    void credit_data();
    void credit();
    void creditMatchesTheDayFractionFormula();
};

void TestCoinLogic::parseMessage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count"); // -1: not a message
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("service");

    QTest::newRow("one step") << QByteArray("A0101B") << 101 << 1 << false;
    QTest::newRow("twenty steps") << QByteArray("A0120B") << 120 << 20 << false;
    QTest::newRow("largest count") << QByteArray("\x02"
                                                 "9999\r")
                                   << 9999 << 9899 << false;
    QTest::newRow("100 pays nothing") << QByteArray("A0100B") << 100 << 0 << false;
    QTest::newRow("50 pays nothing") << QByteArray("A0050B") << 50 << 0 << false;
    QTest::newRow("service code") << QByteArray("A0099B") << 99 << 0 << true;
    QTest::newRow("digits at the ends") << QByteArray("901059") << 105 << 5 << false;
    QTest::newRow("short") << QByteArray("A012") << -1 << 0 << false;
    QTest::newRow("long") << QByteArray("A0120BC") << -1 << 0 << false;
    QTest::newRow("letter inside") << QByteArray("A01X0B") << -1 << 0 << false;
    QTest::newRow("blank inside") << QByteArray("A 120B") << -1 << 0 << false;
    QTest::newRow("sign inside") << QByteArray("A-120B") << -1 << 0 << false;
    QTest::newRow("empty") << QByteArray() << -1 << 0 << false;
}

void TestCoinLogic::parseMessage()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    QFETCH(int, steps);
    QFETCH(bool, service);
    const std::optional<CoinMessage> message = CoinMessage::parse(text);
    QCOMPARE(message.has_value(), count >= 0);
    if (message) {
        QCOMPARE(message->count, count);
        QCOMPARE(message->steps(), steps);
        QCOMPARE(message->isServiceCode(), service);
        QCOMPARE(message->text, text);
    }
}

void TestCoinLogic::framing_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::addColumn<QByteArray>("dropped");

    QTest::newRow("one") << QByteArrayList{"A0120B"} << QByteArrayList{"A0120B"} << QByteArray();
    QTest::newRow("split over two reads") << QByteArrayList{"A01", "20B"} << QByteArrayList{"A0120B"} << QByteArray();
    QTest::newRow("byte by byte") << QByteArrayList{"A", "0", "1", "2", "0", "B"} << QByteArrayList{"A0120B"}
                                  << QByteArray();
    QTest::newRow("several queued") << QByteArrayList{"A0101BA0120BA0099B"}
                                    << QByteArrayList{"A0101B", "A0120B", "A0099B"} << QByteArray();
    QTest::newRow("queued and split") << QByteArrayList{"A0101BA01", "20BA0", "099B"}
                                      << QByteArrayList{"A0101B", "A0120B", "A0099B"} << QByteArray();
    QTest::newRow("garbage before") << QByteArrayList{"xyzA0120B"} << QByteArrayList{"A0120B"} << QByteArray("xyz");
    QTest::newRow("garbage between") << QByteArrayList{"A0101B\r\nA0120B"} << QByteArrayList{"A0101B", "A0120B"}
                                     << QByteArray("\r\n");
    QTest::newRow("short message, then a good one")
        << QByteArrayList{"A01B", "A0120B"} << QByteArrayList{"A0120B"} << QByteArray("A01B");
    QTest::newRow("non-numeric, then a good one")
        << QByteArrayList{"AX12YB", "C0130D"} << QByteArrayList{"C0130D"} << QByteArray("AX12YB");
    QTest::newRow("lost byte resynchronises")
        << QByteArrayList{"A020B", "C0130D"} << QByteArrayList{"C0130D"} << QByteArray("A020B");
    QTest::newRow("only noise") << QByteArrayList{"hello world"} << QByteArrayList{} << QByteArray("hello world");
    QTest::newRow("nul bytes around") << QByteArrayList{QByteArray("\0"
                                                                   "0120\0",
                                             6)}
                                      << QByteArrayList{QByteArray("\0"
                                                                   "0120\0",
                                             6)}
                                      << QByteArray();
}

void TestCoinLogic::framing()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QByteArrayList, messages);
    QFETCH(QByteArray, dropped);

    CoinMessageBuffer buffer;
    QByteArrayList taken;
    qint64 now = 0;
    for (const QByteArray &read : std::as_const(reads)) {
        buffer.append(read, now += 1000);
        // One message per call, as the form takes them.
        if (const std::optional<QByteArray> message = buffer.takeMessage()) {
            taken.append(*message);
        }
    }
    while (const std::optional<QByteArray> message = buffer.takeMessage()) {
        taken.append(*message);
    }
    buffer.append({}, now += 1000); // a quiet line: what is left was noise
    QCOMPARE(taken, messages);
    QCOMPARE(buffer.takeDroppedBytes(), dropped);
    QCOMPARE(buffer.takeDroppedBytes(), QByteArray());
    QCOMPARE(buffer.droppedTotal(), dropped.size());
    QVERIFY(buffer.fragment().isEmpty());
}

void TestCoinLogic::staleFragmentIsDropped()
{
    // Noise that looks like the start of a message must not swallow the next coin once the line
    // has been quiet.
    CoinMessageBuffer buffer;
    buffer.append("X0", 0);
    buffer.append({}, 400);
    QCOMPARE(buffer.fragment(), QByteArray("X0"));
    buffer.append({}, 1000);
    QVERIFY(buffer.fragment().isEmpty());
    QCOMPARE(buffer.takeDroppedBytes(), QByteArray("X0"));
    buffer.append("10120B", 2000);
    QCOMPARE(buffer.takeMessage(), std::optional<QByteArray>("10120B"));

    // A message split across polls is kept however long the poll was away (the timer may have
    // been stopped), as long as no empty read came in between.
    buffer.append("A01", 3000);
    buffer.append("20B", 60'000);
    QCOMPARE(buffer.takeMessage(), std::optional<QByteArray>("A0120B"));
    QCOMPARE(buffer.takeDroppedBytes(), QByteArray());
}

void TestCoinLogic::floodIsCapped()
{
    CoinMessageBuffer buffer({}, 64);
    QByteArray flood;
    for (int i = 0; i < 100; ++i) {
        flood += "A0101B";
    }
    buffer.append(flood + "noise" + "A01");
    QCOMPARE(buffer.pendingMessages(), 9); // 9 × 6 bytes and a fragment fit in 64
    QCOMPARE(buffer.fragment(), QByteArray("A01"));
    // The coins the cap dropped are told apart from the noise.
    QCOMPARE(buffer.takeFloodDropped(), 91);
    QCOMPARE(buffer.droppedTotal(), 5);
    QCOMPARE(buffer.takeDroppedBytes(), QByteArray("noise"));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(buffer.takeMessage(), std::optional<QByteArray>("A0101B"));
    }
    buffer.append("20B"); // room again
    QCOMPARE(buffer.takeMessage(), std::optional<QByteArray>("A0120B"));
    QCOMPARE(buffer.takeMessage(), std::nullopt);
}

void TestCoinLogic::frameAndLargestCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::addColumn<QByteArray>("noise");
    QTest::addColumn<int>("rejected");

    // The frame is STX ... CR with at most 600 a message.
    QTest::newRow("framed") << QByteArray("\x02"
                                          "0120\r")
                            << QByteArrayList{"\x02"
                                              "0120\r"}
                            << QByteArray() << 0;
    QTest::newRow("largest count") << QByteArray("\x02"
                                                 "0600\r")
                                   << QByteArrayList{"\x02"
                                                     "0600\r"}
                                   << QByteArray() << 0;
    QTest::newRow("count too large") << QByteArray("\x02"
                                                   "0601\r")
                                     << QByteArrayList{}
                                     << QByteArray("\x02"
                                                   "0601\r")
                                     << 1;
    QTest::newRow("other marks") << QByteArray("A0120B") << QByteArrayList{} << QByteArray("A0120B") << 0;
    QTest::newRow("noise before a framed message") << QByteArray("\x02"
                                                                 "9\x02"
                                                                 "0101\r")
                                                   << QByteArrayList{"\x02"
                                                                     "0101\r"}
                                                   << QByteArray("\x02"
                                                                 "9")
                                                   << 0;
}

void TestCoinLogic::frameAndLargestCount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, messages);
    QFETCH(QByteArray, noise);
    QFETCH(int, rejected);

    CoinFrame frame;
    frame.first = '\x02';
    frame.last = '\r';
    frame.maxCount = 600;
    CoinMessageBuffer buffer(frame);
    buffer.append(bytes, 0);
    buffer.append({}, 1000);
    QByteArrayList taken;
    while (const auto message = buffer.takeMessage()) {
        taken.append(*message);
    }
    QCOMPARE(taken, messages);
    QCOMPARE(buffer.takeDroppedBytes(), noise);
    QCOMPARE(buffer.takeRejected(), rejected);
    for (const QByteArray &message : std::as_const(messages)) {
        QVERIFY(frame.fits(*CoinMessage::parse(message)));
    }
}

void TestCoinLogic::record_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::newRow("empty") << QString() << QByteArrayList{};
    QTest::newRow("two, any bytes") << QStringLiteral("023031323044 413030393942")
                                    << QByteArrayList{"\x02"
                                                      "0120D",
                                           "A0099B"};
    QTest::newRow("upper-case hex and extra blanks") << QStringLiteral("  41303130314A   ") << QByteArrayList{"A0101J"};
    QTest::newRow("unreadable entries are skipped")
        << QStringLiteral("4130 zz3031303142 414243444546 413031303142") << QByteArrayList{"A0101B"};
}

void TestCoinLogic::record()
{
    QFETCH(QString, text);
    QFETCH(QByteArrayList, messages);
    QCOMPARE(decodeCoinRecord(text), messages);
    QCOMPARE(decodeCoinRecord(encodeCoinRecord(messages)), messages);
}

void TestCoinLogic::bonus_data()
{
    QTest::addColumn<BonusSettings>("settings");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");

    BonusSettings evening;
    evening.timeMode = true;
    evening.timeBands[0] = {at(18, 0), at(20, 0), money("10")};
    evening.timeBands[1] = {at(19, 0), at(21, 0), money("50")};
    QTest::newRow("overlap: higher band wins") << evening << at(19, 30) << "1"
                                               << "1,5";
    QTest::newRow("first band alone") << evening << at(18, 30) << "1"
                                      << "1,1";
    QTest::newRow("exact start is outside") << evening << at(18, 0) << "1"
                                            << "0";
    QTest::newRow("a millisecond after start") << evening << at(18, 0, 0, 1) << "1"
                                               << "1,1";
    QTest::newRow("exact end is outside") << evening << at(21, 0) << "1"
                                          << "0";
    QTest::newRow("a millisecond before end") << evening << at(20, 59, 59, 999) << "1"
                                              << "1,5";
    QTest::newRow("outside every band") << evening << at(9, 0) << "1"
                                        << "0";
    QTest::newRow("bonus on a fraction") << evening << at(18, 30) << "0,3"
                                         << "0,33";

    BonusSettings higherFirst = evening;
    std::swap(higherFirst.timeBands[0], higherFirst.timeBands[1]);
    QTest::newRow("highest-numbered, not largest, wins") << higherFirst << at(19, 30) << "1"
                                                         << "1,1";

    BonusSettings off = evening;
    off.timeBands[1].percent = Money();
    QTest::newRow("zero percent switches a band off") << off << at(19, 30) << "1"
                                                      << "1,1";

    BonusSettings night;
    night.timeMode = true;
    night.timeBands[2] = {at(22, 0), at(2, 0), money("20")};
    QTest::newRow("across midnight, evening") << night << at(23, 0) << "1"
                                              << "0";
    QTest::newRow("across midnight, morning") << night << at(1, 0) << "1"
                                              << "0";

    BonusSettings amounts;
    amounts.amountMode = true;
    amounts.amountBands[0] = {money("1"), money("2"), money("10")};
    QTest::newRow("amount at low end") << amounts << at(12, 0) << "1"
                                       << "1,1";
    QTest::newRow("amount at high end") << amounts << at(12, 0) << "2"
                                        << "2,2";
    QTest::newRow("amount above") << amounts << at(12, 0) << "2,1"
                                  << "0";
    QTest::newRow("amount below") << amounts << at(12, 0) << "0,9"
                                  << "0";

    BonusSettings twoAmountBands = amounts;
    twoAmountBands.amountBands[3] = {money("2"), money("5"), money("25")};
    QTest::newRow("shared edge: higher band wins") << twoAmountBands << at(12, 0) << "2"
                                                   << "2,5";

    for (int field = 0; field < 3; ++field) {
        BonusSettings partial = amounts;
        Money *fields[] = {&partial.amountBands[0].low, &partial.amountBands[0].high, &partial.amountBands[0].percent};
        *fields[field] = Money();
        QTest::addRow("zero field %d switches an amount band off", field) << partial << at(12, 0) << "1"
                                                                          << "0";
    }

    BonusSettings both = evening;
    both.amountMode = true;
    both.amountBands = amounts.amountBands;
    QTest::newRow("both modes: time band counts") << both << at(18, 30) << "1"
                                                  << "1,1";
    QTest::newRow("both modes: amount band ignored") << both << at(9, 0) << "1"
                                                     << "0";

    BonusSettings none = both;
    none.timeMode = false;
    none.amountMode = false;
    QTest::newRow("no mode") << none << at(18, 30) << "1"
                             << "0";
}

void TestCoinLogic::bonus()
{
    QFETCH(BonusSettings, settings);
    QFETCH(qint64, time);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    QCOMPARE(CalculaBonificacio(settings, time, *Money::parse(amount)).toString(), expected);
}

void TestCoinLogic::credit_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("factor"); // as the console's field holds it
    QTest::addColumn<QString>("minutesPerUnit");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<qint64>("creditMsecs");

    QTest::newRow("0101 at 30 minutes a unit") << QByteArray("A0101B") << "1"
                                               << "30" << 1 << "0,1" << 180'000LL;
    QTest::newRow("0120 with factor 0,5") << QByteArray("A0120B") << "0,5"
                                          << "30" << 20 << "1" << 1'800'000LL;
    QTest::newRow("0120 with factor 0.5") << QByteArray("A0120B") << "0.5"
                                          << "30" << 20 << "1" << 1'800'000LL;
    QTest::newRow("unparsable factor counts 1") << QByteArray("A0120B") << "abc"
                                                << "30" << 20 << "2" << 3'600'000LL;
    QTest::newRow("empty factor counts 1") << QByteArray("A0101B") << ""
                                           << "30" << 1 << "0,1" << 180'000LL;
    QTest::newRow("0100 pays nothing") << QByteArray("A0100B") << "1"
                                       << "30" << 0 << "0" << 0LL;
    QTest::newRow("0050 pays nothing") << QByteArray("A0050B") << "1"
                                       << "30" << 0 << "0" << 0LL;
    QTest::newRow("service code pays nothing") << QByteArray("A0099B") << "1"
                                               << "30" << 0 << "0" << 0LL;
    QTest::newRow("fractional price") << QByteArray("A0101B") << "1"
                                      << "12,5" << 1 << "0,1" << 75'000LL;
    QTest::newRow("0,9 ms rounds up") << QByteArray("A0101B") << "1"
                                      << "0,00015" << 1 << "0,1" << 1LL;
    QTest::newRow("1,5 ms ties to even") << QByteArray("A0101B") << "1"
                                         << "0,00025" << 1 << "0,1" << 2LL;
    QTest::newRow("more than a day") << QByteArray("A9999B") << "1"
                                     << "30" << 9899 << "989,9" << 1'781'820'000LL;
    QTest::newRow("negative price buys nothing") << QByteArray("A0110B") << "1"
                                                 << "-30" << 10 << "1" << 0LL;
}

void TestCoinLogic::credit()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, factor);
    QFETCH(QString, minutesPerUnit);
    QFETCH(int, steps);
    QFETCH(QString, amount);
    QFETCH(qint64, creditMsecs);

    const CoinCredit credit = computeCredit(
        *CoinMessage::parse(message), Money::parse(factor), *Money::parse(minutesPerUnit), BonusSettings(), at(12, 0));
    QCOMPARE(credit.steps, steps);
    QCOMPARE(credit.amount.toString(), amount);
    QVERIFY(credit.bonusAmount.isZero());
    QCOMPARE(credit.creditMsecs, creditMsecs);
}

void TestCoinLogic::creditMatchesTheDayFractionFormula()
{
    BonusSettings happy;
    happy.timeMode = true;
    happy.timeBands[0] = {at(18, 0), at(20, 0), money("20")};

    // The bonus amount replaces the amount: 1 unit at 20 % buys 1,2 units of time.
    const CoinMessage oneUnit = *CoinMessage::parse("A0110B");
    const CoinCredit bonus = computeCredit(oneUnit, std::nullopt, money("30"), happy, at(19, 0));
    QCOMPARE(bonus.amount.toString(), QStringLiteral("1"));
    QCOMPARE(bonus.bonusAmount.toString(), QStringLiteral("1,2"));
    QCOMPARE(bonus.creditMsecs, 36 * 60'000LL);
    QCOMPARE(computeCredit(oneUnit, std::nullopt, money("30"), happy, at(17, 0)).creditMsecs, 30 * 60'000LL);

    // HoresPerUnitat / 10 × 0.25 × steps / 6 days, for prices whose results are whole
    // milliseconds, agrees with the exact credit to well within a millisecond.
    for (const char *dura : {"1", "7,5", "30", "45", "60", "90"}) {
        for (int count : {101, 105, 120, 150, 200, 600}) {
            const QByteArray text = "A" + QByteArray::number(count).rightJustified(4, '0') + "B";
            const CoinCredit exact = computeCredit(*CoinMessage::parse(text), std::nullopt, money(dura), {}, 0);
            const double horesPerUnitat = money(dura).toDouble() / 60;
            const double days = horesPerUnitat / 10 * 0.25 * (count - 100) / 6;
            const QByteArray what = text + " at " + dura;
            QVERIFY2(qAbs(days * 86'400'000 - exact.creditMsecs) < 0.001, what.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestCoinLogic)
#include "tst_coinlogic.moc"
