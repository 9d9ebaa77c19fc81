#include "platform/WindowRules.h"

#include <QTest>

using namespace tavolin;

class TestWindowRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("kept");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("blanks only") << QStringLiteral(" \t ") << true;
        QTest::newRow("controller in capitals with blanks") << QStringLiteral("  TAVOLIN  ") << true;
        QTest::newRow("watchdog form") << QStringLiteral("FrmControlat") << true;
        QTest::newRow("watchdog") << QStringLiteral("ControlTavolin") << true;
        QTest::newRow("longer title") << QStringLiteral("Tavolin - Mozilla Firefox") << false;
        QTest::newRow("executable name") << QStringLiteral("tavolin.exe") << false;
        QTest::newRow("other program") << QStringLiteral("Calculator") << false;
    }
    void keptTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, kept);
        QCOMPARE(isKeptWindowTitle(title), kept);
    }

    void titleMatches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("matches");
        QTest::newRow("word inside, any case")
            << QStringLiteral("Panel de CONTROL") << QStringLiteral("control") << true;
        QTest::newRow("caption in capitals") << QStringLiteral("registry editor") << QStringLiteral("Registry") << true;
        QTest::newRow("accented letters") << QStringLiteral("ÉDITEUR") << QStringLiteral("éditeur") << true;
        QTest::newRow("not contained") << QStringLiteral("Notepad") << QStringLiteral("control") << false;
        QTest::newRow("empty caption") << QStringLiteral("Notepad") << QString() << false;
        QTest::newRow("empty title") << QString() << QStringLiteral("x") << false;
    }
    void titleMatches()
    {
        QFETCH(QString, title);
        QFETCH(QString, caption);
        QFETCH(bool, matches);
        QCOMPARE(windowTitleMatches(title, caption), matches);
    }
};

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
