// The coin acceptor's line on a real pseudo-terminal: messages read as they arrive, recorded
// before anything credits them, taken back after a restart; noise and floods logged, not paid.

#include "common/SettingsKeys.h"
#include "kiosk/CoinAcceptor.h"
#include "platform/linux/TermiosSerialPort.h"
#include "support/Doubles.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// One acceptor over a test folder's settings file, as one run of the program has it.
struct Line
{
    explicit Line(const TestFolder &folder, const PseudoTerminal &pty, CoinFrame frame = {})
        : acceptor(port, clock, settings(folder), frame)
    {
        opened = acceptor.open(pty.devicePath()).ok();
    }

    static IniFile settings(const TestFolder &folder)
    {
        return IniFile(keys::infoTavolinPath(folder.controllerFolder()));
    }

    FakeClock clock;
    TermiosSerialPort port;
    CoinAcceptor acceptor;
    bool opened = false;
};

QString recorded(const TestFolder &folder)
{
    return Line::settings(folder).readString(keys::settings, keys::monederPendents);
}

} // namespace

class CoinAcceptorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsBytesArriveAndRecordsBeforeCredit();
    void restartTakesBackWhatWasNotSettled();
    void noiseIsLoggedNotQueued_data();
    void noiseIsLoggedNotQueued();
    void burstIsReadAtOnce();
    void floodIsLoggedAsCoinsDropped();
};

void CoinAcceptorTest::readsAsBytesArriveAndRecordsBeforeCredit()
{
    TestFolder folder;
    PseudoTerminal pty(folder.filePath(QStringLiteral("acceptor")));
    QVERIFY(pty.plugIn());
    Line line(folder, pty);
    QVERIFY(line.opened);

    // Nobody polls: the message is read and on disk as soon as it arrives.
    QVERIFY(pty.write("A0101BA0120B"));
    WAIT_COMPARE(line.acceptor.pendingMessages(), 2);
    QCOMPARE(recorded(folder), encodeCoinRecord({"A0101B", "A0120B"}));

    // Taken is not settled: the record keeps it until the credit is written with it.
    const auto first = line.acceptor.takeMessage();
    QVERIFY(first);
    QCOMPARE(first->count, 101);
    QCOMPARE(recorded(folder), encodeCoinRecord({"A0101B", "A0120B"}));
    QVERIFY(line.acceptor.settle({{keys::settings, keys::tempsRestant, QStringLiteral("00:03:00")}}));
    QCOMPARE(recorded(folder), encodeCoinRecord({"A0120B"}));
    QCOMPARE(Line::settings(folder).readString(keys::settings, keys::tempsRestant), QStringLiteral("00:03:00"));

    QCOMPARE(line.acceptor.takeMessage()->count, 120);
    QVERIFY(line.acceptor.settle());
    QVERIFY(!Line::settings(folder).readRaw(keys::settings, keys::monederPendents));
    QCOMPARE(line.acceptor.takeMessage(), std::nullopt);
}

void CoinAcceptorTest::restartTakesBackWhatWasNotSettled()
{
    TestFolder folder;
    PseudoTerminal pty(folder.filePath(QStringLiteral("acceptor")));
    QVERIFY(pty.plugIn());
    {
        // The first run reads three messages, credits one and is killed.
        Line line(folder, pty);
        QVERIFY(line.opened);
        QVERIFY(pty.write("A0101BA0099BA0120B"));
        WAIT_COMPARE(line.acceptor.pendingMessages(), 3);
        QVERIFY(line.acceptor.takeMessage());
        QVERIFY(line.acceptor.settle());
        // A message the killed run had taken but not settled is still owed.
        QCOMPARE(line.acceptor.takeMessage()->count, 99);
    }
    // While the program is down a coin waits on the line; the next run neither flushes it nor
    // pays the service code again.
    QVERIFY(pty.send("A0110B"));
    Line line(folder, pty);
    QVERIFY(line.opened);
    line.acceptor.takeBackRecorded();
    line.acceptor.poll();
    QList<int> counts;
    while (const auto message = line.acceptor.takeMessage()) {
        counts.append(message->count);
    }
    QCOMPARE(counts, (QList<int>{120, 110}));
}

void CoinAcceptorTest::noiseIsLoggedNotQueued_data()
{
    QTest::addColumn<QByteArray>("frame"); // first and last byte; blank: any
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QString>("logged");

    QTest::newRow("count above the largest")
        << QByteArray("  ") << 1100 << QByteArray("A5000BA0101B") << QList<int>{101} << "count above";
    QTest::newRow("digits in a row") << QByteArray("  ") << 1100 << QByteArray("123456789A0120B") << QList<int>{120}
                                     << "count above";
    QTest::newRow("wrong first byte") << QByteArray("MZ") << 9999 << QByteArray("X0120ZM0101Z") << QList<int>{101}
                                      << "start no message";
    QTest::newRow("wrong last byte") << QByteArray("MZ") << 9999 << QByteArray("M0120XM0101Z") << QList<int>{101}
                                     << "start no message";
    QTest::newRow("noise hiding a message")
        << QByteArray("MZ") << 1100 << QByteArray("MM9999ZM0105Z") << QList<int>{105} << "start no message";
}

void CoinAcceptorTest::noiseIsLoggedNotQueued()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, maxCount);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, counts);
    QFETCH(QString, logged);

    TestFolder folder;
    PseudoTerminal pty(folder.filePath(QStringLiteral("acceptor")));
    QVERIFY(pty.plugIn());
    CoinFrame coinFrame;
    if (frame.at(0) != ' ') {
        coinFrame.first = frame.at(0);
        coinFrame.last = frame.at(1);
    }
    coinFrame.maxCount = maxCount;
    Line line(folder, pty, coinFrame);
    QVERIFY(line.opened);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    QVERIFY(pty.send(bytes));
    line.acceptor.poll();
    QList<int> taken;
    while (const auto message = line.acceptor.takeMessage()) {
        taken.append(message->count);
    }
    QCOMPARE(taken, counts);
}

void CoinAcceptorTest::burstIsReadAtOnce()
{
    // 100 KB of random bytes, then a coin: the coin is queued as soon as it arrives, not after
    // minutes of small reads, and nothing in the noise is taken for money.
    TestFolder folder;
    PseudoTerminal pty(folder.filePath(QStringLiteral("acceptor")));
    QVERIFY(pty.plugIn());
    CoinFrame frame;
    frame.first = '\x02';
    frame.last = '\r';
    Line line(folder, pty, frame);
    QVERIFY(line.opened);
    QRandomGenerator random(9);
    QByteArray noise(100 * 1024, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("line noise")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("coin message")));
    QVERIFY(pty.writeAll(noise +
        "\x02"
        "0120\r"));
    WAIT_COMPARE(line.acceptor.pendingMessages(), 1);
    QCOMPARE(line.acceptor.takeMessage()->count, 120);
}

void CoinAcceptorTest::floodIsLoggedAsCoinsDropped()
{
    TestFolder folder;
    PseudoTerminal pty(folder.filePath(QStringLiteral("acceptor")));
    QVERIFY(pty.plugIn());
    Line line(folder, pty);
    QVERIFY(line.opened);
    // More valid coins than the queue holds: the surplus is logged as coins, not as noise.
    const qsizetype held = (CoinMessageBuffer::DefaultCapacity - 5) / CoinMessage::Length;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("dropped \\d+ coin message")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("noise")));
    QVERIFY(pty.writeAll(QByteArray("A0101B").repeated(700)));
    WAIT_VERIFY((line.acceptor.poll(), pty.queued() == 0));
    QCOMPARE(line.acceptor.pendingMessages(), held);
}

QTEST_GUILESS_MAIN(CoinAcceptorTest)
#include "tst_coinacceptor.moc"
