// The idle presentation's rules: when it starts, how its pictures follow one another, and
// which slide-show file plays.

#include "kiosk/IdleShow.h"
#include "support/TestFolder.h"

#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

class IdleShowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A terminal counts as idle only when the remaining time reads "00:00:00" and none of the
    // start menu, console or notice is showing. Any one of them, or any credit, is enough to
    // prevent it.
    void idleOnlyWithoutCreditAndNothingShowing_data()
    {
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("startMenu");
        QTest::addColumn<bool>("console");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("idle");
        QTest::newRow("idle") << "00:00:00" << false << false << false << true;
        QTest::newRow("credit") << "00:00:01" << false << false << false << false;
        QTest::newRow("start menu") << "00:00:00" << true << false << false << false;
        QTest::newRow("console") << "00:00:00" << false << true << false << false;
        QTest::newRow("notice") << "00:00:00" << false << false << true << false;
        QTest::newRow("credit and console") << "01:00:00" << false << true << false << false;
    }

    void idleOnlyWithoutCreditAndNothingShowing()
    {
        QFETCH(QString, remaining);
        QFETCH(bool, startMenu);
        QFETCH(bool, console);
        QFETCH(bool, notice);
        QFETCH(bool, idle);
        // The brace list fills the state in the order remaining, start menu, console, notice.
        QCOMPARE(idleshow::isIdle({remaining, startMenu, console, notice}), idle);
    }

    // The available column is how many pictures actually load, and shown is what the screen holds
    // after each step. With eight, the cycle wraps from 8 back to 1. With five, every later number
    // fails and the screen stays on 5. With none, the screen keeps its starting 0.
    void picturesRunInTurnAndStayOnTheLastThatLoaded_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("eight") << 8 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2};
        QTest::newRow("five") << 5 << QList<int>{1, 2, 3, 4, 5, 5, 5, 5, 5, 5};
        QTest::newRow("none") << 0 << QList<int>{0, 0, 0};
    }

    void picturesRunInTurnAndStayOnTheLastThatLoaded()
    {
        QFETCH(int, available);
        QFETCH(QList<int>, shown);
        idleshow::PictureCycle cycle;
        int onScreen = 0;
        QList<int> seen;
        // Each step takes the cycle's next number. Only a number within available counts as loaded
        // and is reported back with loaded(), and that is the only way the screen value changes.
        for (qsizetype step = 0; step < shown.size(); ++step) {
            const int number = cycle.next();
            // A picture that does not load leaves the screen as it was.
            if (number <= available) {
                onScreen = number;
                cycle.loaded();
            }
            seen.append(onScreen);
        }
        QCOMPARE(seen, shown);
        // A new showing starts from the first picture.
        cycle.restart();
        QCOMPARE(cycle.next(), 1);
    }

    void slideShowFilePrefersTheOperatorsOwn()
    {
        // The scratch folder's "controller" path is where files written under "controller/" land,
        // so the expected paths are built from it.
        TestFolder folder;
        const QString controller = folder.controllerFolder();
        // English and French slide shows live in folders named unlike the picture folders.
        QVERIFY(folder.write(QStringLiteral("controller/presentacio_ang/presentacio.odp"), "odp"));
        QVERIFY(folder.write(QStringLiteral("controller/presentacio_fra/presentacio.odp"), "odp"));
        QVERIFY(folder.write(QStringLiteral("controller/presentacio_fra/presentacio.pps"), "pps"));
        // A language's show lives in presentacio_<code> under the controller folder. With only an
        // .odp the .odp is returned, and when a .pps sits beside it the .pps wins.
        QCOMPARE(idleshow::slideShowFile(controller, QStringLiteral("ang")),
            controller + QStringLiteral("/presentacio_ang/presentacio.odp"));
        QCOMPARE(idleshow::slideShowFile(controller, QStringLiteral("fra")),
            controller + QStringLiteral("/presentacio_fra/presentacio.pps"));
        // No show for the language, or no such language.
        QCOMPARE(idleshow::slideShowFile(controller, QStringLiteral("esp")), QString());
        // A code with no matching folder gives an empty string, just as a language without a show
        // does.
        QCOMPARE(idleshow::slideShowFile(controller, QStringLiteral("ENG")), QString());
    }
};

QTEST_MAIN(IdleShowTest)
#include "tst_idleshow.moc"
