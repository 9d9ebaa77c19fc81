#include "data/CreaCampsiTaules.h"
#include "data/Database.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

using namespace tavolin;
using tavolin::test::TestFolder;

namespace {

const QStringList Languages = {
    QStringLiteral("esp"), QStringLiteral("ale"), QStringLiteral("ang"), QStringLiteral("fra"), QStringLiteral("por")};

// Every table's definition and rows, in a form that compares as a whole.
QStringList dump(Database &db)
{
    QStringList out;
    const Result<Rows> tables =
        db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    if (!tables) {
        return {tables.error()};
    }
    for (const Row &table : tables.value()) {
        const QString name = table.value(0).toString();
        out << table.value(1).toString();
        const QString quoted =
            QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        const Result<Rows> rows =
            db.query(QStringLiteral("SELECT * FROM ") + quoted + QStringLiteral(" ORDER BY rowid"));
        for (const Row &row : rows.value()) {
            QStringList cells;
            for (const QVariant &value : row.values()) {
                cells << (value.isNull() ? QStringLiteral("<null>") : value.toString());
            }
            out << name + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList columns;
    const Result<Rows> rows = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (const Row &row : rows.value()) {
        columns << row.value(0).toString();
    }
    return columns;
}

qint64 count(Database &db, const QString &sql, const QVariantList &params = {})
{
    const Result<QVariant> value = db.queryValue(sql, params);
    return value ? value.value().toLongLong() : -1;
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private:
    // A controller folder holding the data.mdb that the build delivers.
    static QString deliveredFolder(const TestFolder &folder)
    {
        const QString delivered = test::buildDir() + QStringLiteral("/dist/BD/data.mdb");
        const QString bd = folder.filePath(QStringLiteral("controller/BD"));
        QDir().mkpath(bd);
        if (!QFile::copy(delivered, bd + QStringLiteral("/data.mdb"))) {
            qWarning() << "cannot copy" << delivered;
        }
        return bd;
    }

    static Database openIn(const QString &folder)
    {
        Database db;
        const Status opened = db.open(folder + QStringLiteral("/data.mdb"));
        if (!opened) {
            qWarning() << opened.error();
        }
        return db;
    }

private Q_SLOTS:
    void freshDeliveredFile()
    {
        TestFolder folder;
        const QString bd = deliveredFolder(folder);
        {
            Database db = openIn(bd);
            QVERIFY(db.isOpen());
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Botons'")), 0);
            QVERIFY(
                db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge) VALUES (?, ?, ?)"),
                    {QStringLiteral("Navegador"), QStringLiteral("x-www-browser"), QStringLiteral("web.bmp")}));
            QVERIFY(
                db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge) VALUES (?, ?, ?)"),
                    {QStringLiteral("Textos"), QStringLiteral("soffice"), QStringLiteral("doc.bmp")}));
        }

        Result<Database> upgraded = CreaCampsiTaules(bd);
        QVERIFY2(upgraded, qPrintable(upgraded.error()));
        Database &db = upgraded.value();

        // Five groups of four buttons in each of the five languages, each row with its group name.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Botons")), 100);
        QCOMPARE(count(db,
                     QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT grup, num, idioma FROM Botons "
                                    "WHERE grup BETWEEN 1 AND 5 AND num BETWEEN 1 AND 4)")),
            100);
        QCOMPARE(count(db,
                     QStringLiteral("SELECT count(*) FROM Botons WHERE captionGrup IS NULL OR caption IS NULL "
                                    "OR link NOT LIKE 'https://%.%/%'")),
            0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT idioma) FROM Botons WHERE idioma IN (?, ?, ?, ?, ?)"),
                     QVariantList(Languages.cbegin(), Languages.cend())),
            5);
        // One group name per group and language.
        QCOMPARE(count(db,
                     QStringLiteral("SELECT count(*) FROM (SELECT grup, idioma FROM Botons GROUP BY grup, "
                                    "idioma HAVING count(DISTINCT captionGrup) = 1)")),
            25);

        // Written group by group, language by language (esp, ale, ang, fra, por), then by number.
        const Result<Rows> order = db.query(QStringLiteral("SELECT grup, idioma, num FROM Botons ORDER BY rowid"));
        QVERIFY(order);
        for (int i = 0; i < 100; ++i) {
            const Row &row = order.value().at(i);
            QCOMPARE(row.value(0).toInt(), i / 20 + 1);
            QCOMPARE(row.value(1).toString(), Languages.at((i / 4) % 5));
            QCOMPARE(row.value(2).toInt(), i % 4 + 1);
        }

        // Groups 4 and 5 lead to the same sites in every language; group 1 to each language's edition.
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT link) FROM Botons WHERE grup IN (4, 5)")), 8);
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT link) FROM Botons WHERE grup = 1 AND num = 1")), 5);
        QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT caption) FROM Botons WHERE grup = 5 AND num = 2")), 1);

        // Existing menu entries become menu-only entries and gain an empty start folder.
        QVERIFY(columnsOf(db, QStringLiteral("AplicacionsMenu")).contains(QStringLiteral("inici")));
        QVERIFY(columnsOf(db, QStringLiteral("AplicacionsMenu")).contains(QStringLiteral("accesdirecte")));
        QCOMPARE(
            count(db, QStringLiteral("SELECT count(*) FROM AplicacionsMenu WHERE accesdirecte = 0 AND inici IS NULL")),
            count(db, QStringLiteral("SELECT count(*) FROM AplicacionsMenu")));
        QCOMPARE(
            count(db,
                QStringLiteral("SELECT count(*) FROM AplicacionsMenu WHERE NomAplicacio IN ('Navegador', 'Textos')")),
            2);

        for (const QString &program :
            {QStringLiteral("wscntfy.exe"), QStringLiteral("pptview.exe"), QStringLiteral("powerpnt.exe")}) {
            QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Aplicacions WHERE Aplicacio = ? AND MaxExe = 1"),
                         {program}),
                1);
        }
    }

    // The delivered files hold the tables and columns every other module relies on, and data.mdb
    // only what the start-up upgrade does not add itself.
    void deliveredFilesHoldTheirTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tables"); // "Table:column,column"

        QTest::newRow("data.mdb") << QStringLiteral("data.mdb")
                                  << QStringList{QStringLiteral("Aplicacions:Aplicacio,MaxExe"),
                                         QStringLiteral("AplicacionsMenu:NomAplicacio,NomExe,Imatge"),
                                         QStringLiteral("Captions:caption"),
                                         QStringLiteral("FavoritosMenu:NomPagina,Ruta,Imatge")};
        QTest::newRow("dataSesions.mdb") << QStringLiteral("dataSesions.mdb")
                                         << QStringList{QStringLiteral("Usuaris:USR,PSW,temps,dataMax")};
    }

    void deliveredFilesHoldTheirTables()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, tables);
        Database db;
        const Status opened = db.open(test::buildDir() + QStringLiteral("/dist/BD/") + file);
        QVERIFY2(opened, qPrintable(opened.error()));
        QStringList found;
        const Result<Rows> names = db.query(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
        QVERIFY(names);
        for (const Row &row : names.value()) {
            const QString table = row.value(0).toString();
            found << table + QLatin1Char(':') + columnsOf(db, table).join(QLatin1Char(','));
        }
        QCOMPARE(found, tables);
    }

    void captionsAndGroupNames_data()
    {
        QTest::addColumn<int>("grup");
        QTest::addColumn<int>("num");
        QTest::addColumn<QString>("idioma");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("captionGrup");

        QTest::newRow("esp 1.1") << 1 << 1 << "esp"
                                 << "Google"
                                 << "Portales Web";
        QTest::newRow("ale 2.4") << 2 << 4 << "ale"
                                 << "Süddeutsche Zeitung"
                                 << "Sport";
        QTest::newRow("ang 2.2") << 2 << 2 << "ang"
                                 << "The Daily telegraph"
                                 << "Sports";
        QTest::newRow("fra 2.1") << 2 << 1 << "fra"
                                 << "L'equipe"
                                 << "Sports";
        QTest::newRow("por 2.4") << 2 << 4 << "por"
                                 << "Rotas & Destinos"
                                 << "Esportes";
        QTest::newRow("por 3.1") << 3 << 1 << "por"
                                 << "Diario de Notícias"
                                 << "Jornais";
        QTest::newRow("por 3.2") << 3 << 2 << "por"
                                 << "Correio da Manhá"
                                 << "Jornais";
        QTest::newRow("por 3.4") << 3 << 4 << "por"
                                 << "Público"
                                 << "Jornais";
        QTest::newRow("fra 3.2") << 3 << 2 << "fra"
                                 << "Liberation"
                                 << "Journaux";
        QTest::newRow("ale 4.3") << 4 << 3 << "ale"
                                 << "iRC-Hispano"
                                 << "Schwätzchen";
        QTest::newRow("ang 5.4") << 5 << 4 << "ang"
                                 << "Juegos 10"
                                 << "Entertainment";
        QTest::newRow("fra 5.1") << 5 << 1 << "fra"
                                 << "JocJuegos"
                                 << "Divertissement";
        QTest::newRow("ale 5.3") << 5 << 3 << "ale"
                                 << "Cyber Juegos"
                                 << "Unterhaltung";
        QTest::newRow("por 1.4") << 1 << 4 << "por"
                                 << "Terra"
                                 << "Web";
    }

    void captionsAndGroupNames()
    {
        QFETCH(int, grup);
        QFETCH(int, num);
        QFETCH(QString, idioma);
        QFETCH(QString, caption);
        QFETCH(QString, captionGrup);
        TestFolder folder;
        Result<Database> upgraded = CreaCampsiTaules(deliveredFolder(folder));
        QVERIFY(upgraded);
        const Result<Rows> rows =
            upgraded.value().query(QStringLiteral("SELECT caption, captionGrup FROM Botons WHERE grup = ? AND num = ? "
                                                  "AND idioma = ?"),
                {grup, num, idioma});
        QVERIFY(rows);
        QCOMPARE(rows.value().size(), 1);
        QCOMPARE(rows.value().first().value(QStringLiteral("caption")).toString(), caption);
        QCOMPARE(rows.value().first().value(QStringLiteral("captionGrup")).toString(), captionGrup);
    }

    // The operator's changes after the first start survive every later start, which changes nothing.
    void laterStartsChangeNothing()
    {
        TestFolder folder;
        const QString bd = deliveredFolder(folder);
        QVERIFY(CreaCampsiTaules(bd));
        Database db = openIn(bd);
        QVERIFY(db.exec(QStringLiteral("DELETE FROM Botons WHERE grup = 3 AND idioma = 'fra'")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO Botons (num, grup, caption, link, idioma) VALUES (?, ?, ?, ?, ?)"),
            {1, 6, QStringLiteral("Wikipedia"), QStringLiteral("https://es.wikipedia.org/"), QStringLiteral("esp")}));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio, NomExe, Imatge, inici, "
                                       "accesdirecte) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("Calculadora"), QStringLiteral("gnome-calculator"), QStringLiteral("calc.bmp"),
                QStringLiteral("/opt/calc"), 1}));
        QVERIFY(db.exec(QStringLiteral("UPDATE Aplicacions SET MaxExe = 3 WHERE Aplicacio = 'pptview.exe'")));
        const QStringList before = dump(db);

        for (int start = 0; start < 2; ++start) {
            QVERIFY(CreaCampsiTaules(bd));
        }

        QCOMPARE(dump(db), before);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Botons WHERE grup = 3 AND idioma = 'fra'")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Botons WHERE grup = 6 AND captionGrup IS NULL")), 1);
        QCOMPARE(
            count(db, QStringLiteral("SELECT accesdirecte FROM AplicacionsMenu WHERE NomAplicacio = 'Calculadora'")),
            1);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Aplicacions WHERE Aplicacio LIKE '%.exe'")), 3);
    }

    // The unique key refuses the program rows in any case, so they never pile up.
    void programRowsNeverPileUp()
    {
        TestFolder folder;
        const QString bd = deliveredFolder(folder);
        {
            Database db = openIn(bd);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO Aplicacions (Aplicacio, MaxExe) VALUES (?, ?)"),
                {QStringLiteral("PowerPnt.EXE"), 2}));
        }
        for (int start = 0; start < 3; ++start) {
            QVERIFY(CreaCampsiTaules(bd));
        }
        Database db = openIn(bd);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Aplicacions WHERE Aplicacio LIKE '%.exe'")), 3);
        QCOMPARE(count(db, QStringLiteral("SELECT MaxExe FROM Aplicacions WHERE Aplicacio = 'powerpnt.exe'")), 2);
        // The delivered Linux programs are still there, once each.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM Aplicacions")), 22);
    }

    void reportsAFileItCannotOpen_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no data.mdb at all
        QTest::addColumn<QString>("error");
        QByteArray jet(1024, '\0');
        jet.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
        QTest::newRow("access") << jet << QStringLiteral("is a Microsoft Access database");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("does not exist");
    }

    void reportsAFileItCannotOpen()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, error);
        TestFolder folder;
        if (!contents.isEmpty()) {
            QVERIFY(folder.write(QStringLiteral("controller/BD/data.mdb"), contents));
        }
        const Result<Database> upgraded = CreaCampsiTaules(folder.filePath(QStringLiteral("controller/BD")));
        QVERIFY(!upgraded);
        QVERIFY2(upgraded.error().contains(error), qPrintable(upgraded.error()));
        if (!contents.isEmpty()) {
            QCOMPARE(folder.read(QStringLiteral("controller/BD/data.mdb")), contents);
        }
    }

    // A block that fails part-way leaves nothing behind, so a later start still does the whole block.
    void aBlockIsAllOrNothing_data()
    {
        QTest::addColumn<QStringList>("obstacle"); // run on the upgrade's connection before it starts
        QTest::addColumn<QString>("remains"); // count of what the failed block would have left: 0
        QTest::addColumn<QString>("done"); // count once the block could run
        QTest::addColumn<int>("expected");

        // A temporary table of the same name takes the inserts, which fail half-way through.
        QTest::newRow("link buttons") << QStringList{QStringLiteral("CREATE TEMP TABLE Botons (num, grup)")}
                                      << QStringLiteral("SELECT count(*) FROM main.sqlite_master WHERE name = 'Botons'")
                                      << QStringLiteral("SELECT count(*) FROM Botons WHERE captionGrup IS NOT NULL")
                                      << 100;
        // The column is added, then setting it to 0 fails.
        QTest::newRow("direct-access flag")
            << QStringList{QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.AplicacionsMenu "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END")}
            << QStringLiteral("SELECT count(*) FROM pragma_table_info('AplicacionsMenu') WHERE name = 'accesdirecte'")
            << QStringLiteral(
                   "SELECT count(*) FROM AplicacionsMenu WHERE accesdirecte = 0 AND NomAplicacio = 'Navegador'")
            << 1;
        // The column is added and two groups are named, then the third name fails.
        QTest::newRow("group names")
            << QStringList{QStringLiteral("CREATE TABLE Botons (num INTEGER, grup INTEGER, caption TEXT(50) NULL, "
                                          "link TEXT(100) NULL, idioma TEXT(10) NULL)"),
                   QStringLiteral("INSERT INTO Botons VALUES (1, 1, 'Google', 'https://www.google.es/', "
                                  "'esp'), (1, 2, 'Marca', 'https://www.marca.com/', 'esp'), "
                                  "(1, 3, 'El Mundo', 'https://www.elmundo.es/', 'esp')"),
                   QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.Botons "
                                  "WHEN NEW.grup = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END")}
            << QStringLiteral("SELECT count(*) FROM pragma_table_info('Botons') WHERE name = 'captionGrup'")
            << QStringLiteral("SELECT count(*) FROM Botons WHERE captionGrup IS NOT NULL") << 3;
    }

    void aBlockIsAllOrNothing()
    {
        QFETCH(QStringList, obstacle);
        QFETCH(QString, remains);
        QFETCH(QString, done);
        QFETCH(int, expected);
        TestFolder folder;
        const QString bd = deliveredFolder(folder);
        {
            Database db = openIn(bd);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO AplicacionsMenu (NomAplicacio) VALUES ('Navegador')")));
            for (const QString &sql : obstacle) {
                QVERIFY2(db.exec(sql), qPrintable(db.lastError()));
            }
            CreaCampsiTaules(db);
            QVERIFY(!db.inTransaction());
            QCOMPARE(count(db, remains), 0);
            // The other blocks went ahead.
            QVERIFY(columnsOf(db, QStringLiteral("AplicacionsMenu")).contains(QStringLiteral("inici")));
        } // the temporary obstacle goes with the connection

        Result<Database> upgraded = CreaCampsiTaules(bd);
        QVERIFY(upgraded);
        QCOMPARE(count(upgraded.value(), done), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
