// The print charge without a spooler or a display: pages, price, whether the credit covers
// it, and the record of held jobs that keeps one question at a time and one charge per job.

#include "common/Regional.h"
#include "kiosk/PrintCharge.h"

#include <QTest>

using namespace tavolin;
using namespace tavolin::print;
using State = PrintLedger::State;

// Data-driven checks of the pure charge functions (pages, price, cover), then two scenario checks
// of PrintLedger, the record of held jobs.
class PrintChargeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pages_data();
    void pages();
    void charge_data();
    void charge();
    void covers_data();
    void covers();
    void questionsInTurn();
    void eachJobKeepsItsCharge();
};

// Rows show how the page count is chosen: known counts are summed and beat the stated count; once
// any document is unknown (-1), a nonzero stated count wins, otherwise each unknown document adds
// 2, so {10, -1} with nothing stated gives 10 + 2 = 12 and an empty list gives 2.
void PrintChargeTest::pages_data()
{
    QTest::addColumn<QList<int>>("documents");
    QTest::addColumn<int>("stated");
    QTest::addColumn<int>("pages");

    QTest::newRow("counted") << QList<int>{3} << 0 << 3;
    QTest::newRow("counted wins over stated") << QList<int>{3} << 9 << 3;
    QTest::newRow("two documents counted") << QList<int>{3, 4} << 0 << 7;
    QTest::newRow("unknown: stated") << QList<int>{-1} << 5 << 5;
    QTest::newRow("unknown, nothing stated: 2") << QList<int>{-1} << 0 << 2;
    QTest::newRow("no document known: 2") << QList<int>{} << 0 << 2;
    QTest::newRow("one counted, one unknown: counted + 2") << QList<int>{10, -1} << 0 << 12;
    QTest::newRow("one counted, one unknown, stated") << QList<int>{10, -1} << 11 << 11;
}

void PrintChargeTest::pages()
{
    // Each row's values are fetched under the column names set in pages_data, so names and types
    // must match there.
    QFETCH(QList<int>, documents);
    QFETCH(int, stated);
    QFETCH(int, pages);
    QCOMPARE(pagesToCharge(documents, stated), pages);
}

// Rows fix the charge as price in minutes × pages × copies × 60 000 ms: "2" × 3 × 2 gives 12
// minutes, 720 000 ms. A comma or a point is accepted as the decimal mark, and "0,333" gives 19
// 980 ms. The minutes text uses the comma and drops trailing zeros, so "0,00" prints "0". Prices
// that are not numbers, empty or negative give no charge and an empty text.
void PrintChargeTest::charge_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("copies");
    QTest::addColumn<qint64>("msecs"); // -1: no charge can be set
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<bool>("free");

    QTest::newRow("3 pages at 2 minutes") << "2" << 3 << 1 << qint64(360'000) << "6" << false;
    QTest::newRow("2 copies") << "2" << 3 << 2 << qint64(720'000) << "12" << false;
    QTest::newRow("half a minute a page") << "0,5" << 3 << 1 << qint64(90'000) << "1,5" << false;
    QTest::newRow("decimal point") << "0.25" << 1 << 1 << qint64(15'000) << "0,25" << false;
    QTest::newRow("a third of a minute") << "0,333" << 1 << 1 << qint64(19'980) << "0,333" << false;
    QTest::newRow("price 0 is free") << "0" << 3 << 1 << qint64(0) << "0" << true;
    QTest::newRow("0,00 is free too") << "0,00" << 3 << 1 << qint64(0) << "0" << true;
    QTest::newRow("not a number") << "dos" << 3 << 1 << qint64(-1) << "" << false;
    QTest::newRow("empty") << "" << 3 << 1 << qint64(-1) << "" << false;
    QTest::newRow("negative") << "-2" << 3 << 1 << qint64(-1) << "" << false;
}

// One row checks all three functions against the same price, so they must agree on which prices
// are valid and which are free.
void PrintChargeTest::charge()
{
    QFETCH(QString, price);
    QFETCH(int, pages);
    QFETCH(int, copies);
    QFETCH(qint64, msecs);
    QFETCH(QString, minutes);
    QFETCH(bool, free);
    // value_or(-1) maps a missing charge onto the -1 sentinel of the msecs column.
    QCOMPARE(chargeMsecs(price, pages, copies).value_or(-1), msecs);
    QCOMPARE(chargeMinutesText(price, pages, copies, Regional::standard()), minutes);
    QCOMPARE(isFreePrice(price), free);
}

// Rows show that credit covers a charge only when it exceeds it by at least a whole second. 360
// 900 ms against 360 000 ms both count as 6 minutes, so that row fails. A free job with no credit
// is also false.
void PrintChargeTest::covers_data()
{
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<qint64>("charge");
    QTest::addColumn<bool>("covers");

    QTest::newRow("more than enough") << qint64(600'000) << qint64(360'000) << true;
    QTest::newRow("one second left over") << qint64(361'000) << qint64(360'000) << true;
    QTest::newRow("exactly equal") << qint64(360'000) << qint64(360'000) << false;
    // The label shows 00:06:00: the part of a second does not count.
    QTest::newRow("equal as shown") << qint64(360'900) << qint64(360'000) << false;
    QTest::newRow("too little") << qint64(300'000) << qint64(360'000) << false;
    QTest::newRow("no credit, free") << qint64(0) << qint64(0) << false;
}

void PrintChargeTest::covers()
{
    QFETCH(qint64, remaining);
    QFETCH(qint64, charge);
    QFETCH(bool, covers);
    QCOMPARE(creditCovers(remaining, charge), covers);
}

// takeNextQuestion hands out the first Waiting job in the order the jobs were added. While that
// job is asked it hands out nothing more. Free jobs are never asked: once b is forgotten the
// ledger has nothing more to ask even though c remains.
void PrintChargeTest::questionsInTurn()
{
    PrintLedger ledger;
    ledger.add(QStringLiteral("a"), State::Waiting, 3, 1000);
    ledger.add(QStringLiteral("b"), State::Waiting, 1, 500);
    ledger.add(QStringLiteral("c"), State::Free);
    QCOMPARE(ledger.takeNextQuestion(), std::optional<QString>(QStringLiteral("a")));
    // One question at a time.
    QCOMPARE(ledger.takeNextQuestion(), std::nullopt);
    QVERIFY(ledger.isAsking());

    // A question closed without an answer is asked again before the others.
    ledger.setState(QStringLiteral("a"), State::Waiting);
    QCOMPARE(ledger.takeNextQuestion(), std::optional<QString>(QStringLiteral("a")));
    ledger.setState(QStringLiteral("a"), State::Accepted);
    QCOMPARE(ledger.takeNextQuestion(), std::optional<QString>(QStringLiteral("b")));
    // A job that goes away while it is asked frees the question.
    ledger.forget(QStringLiteral("b"));
    QVERIFY(!ledger.isAsking());
    QCOMPARE(ledger.takeNextQuestion(), std::nullopt);
    // accepted() lists only Accepted jobs. Forgetting b removed it, so only a remains.
    QCOMPARE(ledger.accepted(), QList<QString>{QStringLiteral("a")});
}

// accepted() keeps the order of adding, and each job keeps the charge given in add. Moving a job
// to Charged drops it from accepted() while find still returns it. find gives nullptr for an id
// that was never added.
void PrintChargeTest::eachJobKeepsItsCharge()
{
    PrintLedger ledger;
    ledger.add(QStringLiteral("a"), State::Accepted, 3, 360'000);
    ledger.add(QStringLiteral("b"), State::Accepted, 1, 120'000);
    QCOMPARE(ledger.accepted(), (QList<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(ledger.find(QStringLiteral("a"))->chargeMsecs, 360'000);
    QCOMPARE(ledger.find(QStringLiteral("b"))->chargeMsecs, 120'000);
    ledger.setState(QStringLiteral("a"), State::Charged);
    QCOMPARE(ledger.accepted(), QList<QString>{QStringLiteral("b")});
    QCOMPARE(ledger.find(QStringLiteral("a"))->state, State::Charged);
    QCOMPARE(ledger.find(QStringLiteral("zzz")), nullptr);
}

QTEST_GUILESS_MAIN(PrintChargeTest)
#include "tst_printcharge.moc"
