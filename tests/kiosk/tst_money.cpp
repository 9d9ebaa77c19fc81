#include "common/Money.h"

#include <QTest>

using tavolin::Money;
using tavolin::Regional;

class TestMoney : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void sumsAreExact();
    void products_data();
    void products();
    void overflowSaturates();
    void fromDouble();
    void formatsWithTheProfilesMark();
};

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: rejected

    QTest::newRow("comma") << "0,5"
                           << "0,5";
    QTest::newRow("point") << "0.5"
                           << "0,5";
    QTest::newRow("whole") << "100"
                           << "100";
    QTest::newRow("trailing zeros") << "12,500"
                                    << "12,5";
    QTest::newRow("leading mark") << ",25"
                                  << "0,25";
    QTest::newRow("trailing mark") << "3."
                                   << "3";
    QTest::newRow("blanks") << "  7,1 "
                            << "7,1";
    QTest::newRow("negative") << "-2,5"
                              << "-2,5";
    QTest::newRow("plus") << "+2"
                          << "2";
    QTest::newRow("minus zero") << "-0,0"
                                << "0";
    QTest::newRow("exponent") << "1e-5"
                              << "0,00001";
    QTest::newRow("exponent plus") << "2,5E+2"
                                   << "250";
    QTest::newRow("nine decimals") << "0,123456789"
                                   << "0,123456789";
    QTest::newRow("tenth decimal rounds up") << "0,0000000016"
                                             << "0,000000002";
    QTest::newRow("tie to even down") << "0,0000000025"
                                      << "0,000000002";
    QTest::newRow("tie to even up") << "0,0000000035"
                                    << "0,000000004";
    QTest::newRow("above tie") << "0,00000000250001"
                               << "0,000000003";
    QTest::newRow("below half a billionth") << "1e-12"
                                            << "0";
    QTest::newRow("double noise") << "0,30000000000000004"
                                  << "0,3";
    QTest::newRow("largest") << "9223372036,854775807"
                             << "9223372036,854775807";
    QTest::newRow("too large") << "9223372036,854775808"
                               << "";
    QTest::newRow("huge exponent") << "1e30"
                                   << "";
    QTest::newRow("tiny exponent") << "1e-999999999"
                                   << "0";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("mark only") << ","
                               << "";
    QTest::newRow("two marks") << "1,2,3"
                               << "";
    QTest::newRow("thousands") << "1.000,5"
                               << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("unit") << "5 EUR"
                          << "";
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661") << "";
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const std::optional<Money> value = Money::parse(text);
    QCOMPARE(value.has_value(), !expected.isEmpty());
    if (value) {
        QCOMPARE(value->toString(), expected);
    }
}

void TestMoney::sumsAreExact()
{
    const Money tenth = *Money::parse(QStringLiteral("0,1"));
    Money sum;
    for (int i = 0; i < 1000; ++i) {
        sum += tenth;
    }
    QCOMPARE(sum.toString(), QStringLiteral("100"));
    QVERIFY(sum == Money::fromUnits(100));
    QCOMPARE(sum.toDouble(), 100.0);

    // The binary floating-point sum the counters used to drift by.
    double drift = 0;
    for (int i = 0; i < 1000; ++i) {
        drift += 0.1;
    }
    QVERIFY(drift != 100.0);

    QCOMPARE((sum - tenth).toString(), QStringLiteral("99,9"));
    QVERIFY(tenth < sum);
    QVERIFY(-tenth < Money());
}

void TestMoney::products_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("percent"); // a × b / 100

    QTest::newRow("tenth by half") << "0,1"
                                   << "0,5"
                                   << "0,05"
                                   << "0,0005";
    QTest::newRow("amount by bonus") << "2"
                                     << "10"
                                     << "20"
                                     << "0,2";
    QTest::newRow("thirds of a cent") << "0,333333333"
                                      << "3"
                                      << "0,999999999"
                                      << "0,00999999999";
    QTest::newRow("negative") << "-1,5"
                              << "2"
                              << "-3"
                              << "-0,03";
    QTest::newRow("tie to even") << "0,000000005"
                                 << "0,1"
                                 << "0"
                                 << "0";
    QTest::newRow("tie rounds up to even") << "0,000000015"
                                           << "0,1"
                                           << "0,000000002"
                                           << "0";
}

void TestMoney::products()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, product);
    QFETCH(QString, percent);
    const Money x = *Money::parse(a);
    const Money y = *Money::parse(b);
    QCOMPARE((x * y).toString(), product);
    QCOMPARE((y * x).toString(), product);
    QCOMPARE(x.percent(y).toString(), Money::parse(percent)->toString());
}

void TestMoney::overflowSaturates()
{
    QCOMPARE(Money::max() + Money::fromRaw(1), Money::max());
    QCOMPARE(Money::min() - Money::fromRaw(1), Money::min());
    QCOMPARE(Money::fromUnits(5'000'000'000) * 2, Money::max());
    QCOMPARE(Money::fromUnits(-5'000'000'000) * 2, Money::min());
    QCOMPARE(Money::fromUnits(100'000) * Money::fromUnits(100'000), Money::max());
    QCOMPARE(Money::fromUnits(20'000'000'000), Money::max());
    QCOMPARE(Money::max().timesRounded(Money::max(), 60'000), std::numeric_limits<qint64>::max());
    QCOMPARE(Money::max().timesRounded(-Money::max(), 60'000), -std::numeric_limits<qint64>::max());
    QCOMPARE((-Money::max()).toString(), QStringLiteral("-9223372036,854775807"));
}

void TestMoney::fromDouble()
{
    QCOMPARE(Money::fromDouble(0.1)->toString(), QStringLiteral("0,1"));
    QCOMPARE(Money::fromDouble(12.5)->toString(), QStringLiteral("12,5"));
    QCOMPARE(Money::fromDouble(1e-5)->toString(), QStringLiteral("0,00001"));
    QCOMPARE(Money::fromDouble(0.1 + 0.2)->toString(), QStringLiteral("0,3"));
    QVERIFY(!Money::fromDouble(qQNaN()));
    QVERIFY(!Money::fromDouble(qInf()));
    QVERIFY(!Money::fromDouble(1e300));
}

void TestMoney::formatsWithTheProfilesMark()
{
    const Money value = *Money::parse(QStringLiteral("12.5"));
    const Regional point(QLatin1Char('.'), QStringLiteral("MM/dd/yyyy"), QStringLiteral("HH:mm:ss"));
    QCOMPARE(value.toString(point), QStringLiteral("12.5"));
    QCOMPARE(value.toString(), QStringLiteral("12,5"));
    QCOMPARE(Money::fromUnits(3).toString(point), QStringLiteral("3"));
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
