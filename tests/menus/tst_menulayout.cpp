#include "kiosk/Menu.h"
#include "menus/MenuLayout.h"

#include <QTest>

using namespace tavolin;

class MenuLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationsColumns_data();
    void applicationsColumns();
    void favouritesHeight_data();
    void favouritesHeight();
    void popupPlacementByEntries_data();
    void popupPlacementByEntries();
    void quickAccessRows_data();
    void quickAccessRows();
    void designScreenSitsInTheMiddle();
};

void MenuLayoutTest::applicationsColumns_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("first");
    QTest::addColumn<QRect>("last");

    QTest::newRow("none: the two fixed buttons") << 0 << QSize(193, 64) << QRect() << QRect();
    QTest::newRow("one") << 1 << QSize(193, 96) << QRect(1, 64, 193, 32) << QRect(1, 64, 193, 32);
    QTest::newRow("14 fill the first column")
        << 14 << QSize(193, 512) << QRect(1, 64, 193, 32) << QRect(1, 480, 193, 32);
    QTest::newRow("the 15th opens a second column at the top")
        << 15 << QSize(386, 512) << QRect(1, 64, 193, 32) << QRect(195, 0, 193, 32);
    QTest::newRow("30: the second column is full")
        << 30 << QSize(386, 512) << QRect(1, 64, 193, 32) << QRect(195, 480, 193, 32);
    QTest::newRow("31 open a third") << 31 << QSize(579, 512) << QRect(1, 64, 193, 32) << QRect(389, 0, 193, 32);
}

void MenuLayoutTest::applicationsColumns()
{
    QFETCH(int, entries);
    QFETCH(QSize, size);
    QFETCH(QRect, first);
    QFETCH(QRect, last);
    const menulayout::PopupLayout layout = menulayout::applications(entries);
    QCOMPARE(layout.size, size);
    QCOMPARE(layout.buttons.size(), entries);
    QCOMPARE(layout.buttons.value(0), first);
    QCOMPARE(layout.buttons.value(entries - 1), last);
    // No two buttons share a place, and each column goes down in 32-pixel steps.
    for (int i = 1; i < layout.buttons.size(); ++i) {
        const QRect &before = layout.buttons[i - 1];
        const QRect &now = layout.buttons[i];
        QVERIFY(now.top() == before.top() + 32 || (now.top() == 0 && now.left() == before.left() + 194));
    }
}

void MenuLayoutTest::favouritesHeight_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("height");
    QTest::newRow("empty: nothing shows") << 0 << 0;
    QTest::newRow("one") << 1 << 32;
    QTest::newRow("twenty: one long column") << 20 << 640;
}

void MenuLayoutTest::favouritesHeight()
{
    QFETCH(int, entries);
    QFETCH(int, height);
    const menulayout::PopupLayout layout = menulayout::favourites(entries);
    QCOMPARE(layout.size, QSize(193, height));
    for (int i = 0; i < entries; ++i) {
        QCOMPARE(layout.buttons[i], QRect(0, 32 * i, 193, 32));
    }
}

void MenuLayoutTest::popupPlacementByEntries_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("top");
    const int barTop = 742;
    // Components: the two fixed buttons, the connection and one per entry.
    QTest::newRow("13 entries, 16 components: above the bar") << 13 << barTop - 96 - 32 * 16;
    QTest::newRow("14 entries, 17 components: at the top") << 14 << 66;
    QTest::newRow("30 entries") << 30 << 66;
    QTest::newRow("none") << 0 << barTop - 96 - 32 * 3;
}

void MenuLayoutTest::popupPlacementByEntries()
{
    QFETCH(int, entries);
    QFETCH(int, top);
    QCOMPARE(startmenu::applicationsTop(742, menulayout::applicationsComponents(entries)), top);
    QCOMPARE(startmenu::favouritesTop(742, menulayout::favouritesComponents(0)), 742 - 64 - 32);
}

void MenuLayoutTest::quickAccessRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("placed");
    QTest::addColumn<QRect>("last");

    QTest::newRow("one") << 1 << 1024 << 1 << QRect(31, 284, 32, 32);
    QTest::newRow("18 fill the row at 1024") << 18 << 1024 << 18 << QRect(966, 284, 32, 32);
    QTest::newRow("the 19th starts a second row") << 19 << 1024 << 19 << QRect(31, 339, 32, 32);
    QTest::newRow("20") << 20 << 1024 << 20 << QRect(86, 339, 32, 32);
    QTest::newRow("four rows above the prices hold 72") << 72 << 1024 << 72 << QRect(966, 449, 32, 32);
    QTest::newRow("beyond 72 nothing more shows") << 80 << 1024 << 72 << QRect(966, 449, 32, 32);
    QTest::newRow("a narrow screen holds fewer a row") << 12 << 640 << 12 << QRect(31, 339, 32, 32);
}

void MenuLayoutTest::quickAccessRows()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(int, placed);
    QFETCH(QRect, last);
    const QList<QRect> places = menudefons::quickAccess(count, width);
    QCOMPARE(places.size(), placed);
    QCOMPARE(places.last(), last);
    for (const QRect &place : places) {
        QVERIFY2(place.right() < width && place.bottom() < 485,
            qPrintable(QStringLiteral("%1,%2").arg(place.x()).arg(place.y())));
    }
}

void MenuLayoutTest::designScreenSitsInTheMiddle()
{
    QCOMPARE(menudefons::origin(QSize(1024, 768)), QPoint(0, 0));
    QCOMPARE(menudefons::origin(QSize(1920, 1080)), QPoint(448, 156));
    QCOMPARE(menudefons::origin(QSize(800, 600)), QPoint(0, 0));
}

QTEST_GUILESS_MAIN(MenuLayoutTest)
#include "tst_menulayout.moc"
