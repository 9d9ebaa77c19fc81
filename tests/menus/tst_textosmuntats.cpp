#include "menus/TextosMuntats.h"

#include <QTest>

using namespace tavolin;
using namespace Qt::StringLiterals;

class TestTextosMuntats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pricePerHour_data()
    {
        QTest::addColumn<QString>("minutesPerUnit");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("30 minutes") << u"30"_s << QChar(u',') << u"Precio por hora = 2,00 € / 1 € = 30 min."_s;
        QTest::newRow("full stop profile") << u"30"_s << QChar(u'.') << u"Precio por hora = 2.00 € / 1 € = 30 min."_s;
        QTest::newRow("fraction, shown as typed")
            << u"7,5"_s << QChar(u',') << u"Precio por hora = 8,00 € / 1 € = 7,5 min."_s;
        QTest::newRow("rounded") << u"45"_s << QChar(u',') << u"Precio por hora = 1,33 € / 1 € = 45 min."_s;
        // No price can be worked out: a dash, never "inf" or "nan".
        QTest::newRow("zero") << u"0"_s << QChar(u',') << u"Precio por hora = - € / 1 € = 0 min."_s;
        QTest::newRow("zero with decimals") << u"0,0"_s << QChar(u',') << u"Precio por hora = - € / 1 € = 0,0 min."_s;
        QTest::newRow("empty") << QString() << QChar(u',') << u"Precio por hora = - € / 1 € =  min."_s;
        QTest::newRow("not a number") << u"abc"_s << QChar(u',') << u"Precio por hora = - € / 1 € = abc min."_s;
        QTest::newRow("overflowing quotient")
            << u"1e-307"_s << QChar(u',') << u"Precio por hora = - € / 1 € = 1e-307 min."_s;
    }

    void pricePerHour()
    {
        QFETCH(QString, minutesPerUnit);
        QFETCH(QChar, decimal);
        QFETCH(QString, expected);
        const Regional regional(decimal, u"dd/MM/yyyy"_s, u"HH:mm:ss"_s);
        QCOMPARE(muntats::pricePerHour(u"Precio por hora"_s, minutesPerUnit, u"€"_s, regional), expected);
    }

    void pricePerItem_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("minutesPerUnit");
        QTest::addColumn<QString>("amount");
        QTest::newRow("10 of 30") << u"10"_s << u"30"_s << u"0,33"_s;
        QTest::newRow("2 of 30") << u"2"_s << u"30"_s << u"0,07"_s;
        QTest::newRow("decimal minutes") << u"1.5"_s << u"30"_s << u"0,05"_s;
        QTest::newRow("zero rate") << u"10"_s << u"0"_s << u"-"_s;
        QTest::newRow("minutes not a number") << u"diez"_s << u"30"_s << u"-"_s;
    }

    // The CD and the printed page share one form; both are checked for each case.
    void pricePerItem()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, minutesPerUnit);
        QFETCH(QString, amount);
        const Regional &regional = Regional::standard();
        QCOMPARE(muntats::pricePerCd(u"Precio por CD"_s, minutes, minutesPerUnit, u"€"_s, regional),
            u"Precio por CD = "_s + minutes + u" Min. / "_s + amount + u" €"_s);
        QCOMPARE(muntats::pricePerPage(u"Precio por página"_s, minutes, minutesPerUnit, u"€"_s, regional),
            u"Precio por página = "_s + minutes + u" Min. / "_s + amount + u" €"_s);
    }

    void plainTexts()
    {
        QCOMPARE(muntats::durationLabel(u"Minutos por "_s, u"€"_s), u"Minutos por €"_s);
        QCOMPARE(muntats::durationLabel(u"Minutes per"_s, u"EUR"_s), u"Minutes perEUR"_s);
        const QStringList memo = muntats::noticeMemo(u"FUERA DE SERVICIO"_s).split(u'\n');
        QCOMPARE(memo, QStringList({QString(), u"FUERA DE SERVICIO"_s}));
        QCOMPARE(muntats::memAvis(u"Aviso"_s), u"Aviso"_s);
    }

    void reportPeriods_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("current");
        const QStringList four{u"Diariamente"_s, u"Semanalmente"_s, u"Quincenalmente"_s, u"Mensualmente"_s};
        QTest::newRow("daily") << four << 0 << 0;
        QTest::newRow("monthly") << four << 3 << 3;
        QTest::newRow("beyond the list") << four << 4 << -1;
        QTest::newRow("negative") << four << -1 << -1;
        QTest::newRow("texts missing") << QStringList{u"Diariamente"_s} << 2 << 2;
    }

    void reportPeriods()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, period);
        QFETCH(int, current);
        const muntats::ReportPeriods list = muntats::reportPeriods(texts, period);
        QCOMPARE(list.items.size(), 4);
        QCOMPARE(list.items.first(), texts.first());
        QCOMPARE(list.current, current);
    }
};

QTEST_GUILESS_MAIN(TestTextosMuntats)
#include "tst_textosmuntats.moc"
