// One customer's visit from start to end, on the folder `cmake --install` makes and on the test
// display (tests/support/CustomerVisits), and the next customer's on the same terminal: what the
// first leaves behind must not change what the second meets.

#include "support/CustomerVisits.h"

#include <QTest>

using namespace tavolin::test;

class CustomerStoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display"); }
    void twoVisitsFromCoinToSessionEnd();
};

void CustomerStoryTest::twoVisitsFromCoinToSessionEnd()
{
    CustomerVisits visits(QStringLiteral(CMAKE_COMMAND), QStringLiteral(WINDOW_CLIENT));
    const QString started = visits.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    for (int i = 0; i < 2; ++i) {
        const QString failed = visits.visit();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
}

QTEST_MAIN(CustomerStoryTest)
#include "tst_x11_customer_story.moc"
