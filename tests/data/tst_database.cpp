#include "data/Database.h"
#include "data/Storage.h"
#include "support/TestFolder.h"

#include <QFile>
#include <QPoint>
#include <QTest>

using namespace tavolin;
using tavolin::test::TestFolder;

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // A new database file with one table t(a).
    static Database create(const TestFolder &folder)
    {
        Database db;
        const Status opened = db.open(folder.filePath(QStringLiteral("t.db")), Database::OpenMode::Create);
        if (!opened || !db.exec(QStringLiteral("CREATE TABLE t (a)"))) {
            qWarning() << db.lastError();
        }
        return db;
    }

private Q_SLOTS:
    void refusesWhatIsNotADeliveredFile_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no file at all
        QTest::addColumn<bool>("createFile");
        QTest::addColumn<QString>("error");

        QByteArray jet(2048, '\0');
        jet.replace(0, 4, QByteArray("\x00\x01\x00\x00", 4));
        jet.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
        QByteArray ace = jet;
        ace.replace(4, 16, QByteArray("Standard ACE DB\0", 16));

        QTest::newRow("missing") << QByteArray() << false << QStringLiteral("does not exist");
        QTest::newRow("empty") << QByteArray() << true << QStringLiteral("is empty");
        QTest::newRow("access jet") << jet << true
                                    << QStringLiteral("is a Microsoft Access database; this version needs the "
                                                      "delivered SQLite file");
        QTest::newRow("access ace") << ace << true << QStringLiteral("is a Microsoft Access database");
        QTest::newRow("text") << QByteArray("[settings]\r\nruta=C:\\BD\\\r\n") << true
                              << QStringLiteral("is not an SQLite database");
        QByteArray damaged("SQLite format 3\0", 16);
        damaged.append(QByteArray(4080, '\x7f'));
        QTest::newRow("damaged sqlite") << damaged << true << QStringLiteral("is not an SQLite database");
    }

    void refusesWhatIsNotADeliveredFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, createFile);
        QFETCH(QString, error);
        TestFolder folder;
        const QString path = folder.filePath(QStringLiteral("BD/data.mdb"));
        if (createFile) {
            QVERIFY(folder.write(QStringLiteral("BD/data.mdb"), contents));
        }

        Database db;
        const Status opened = db.open(path);
        QVERIFY(!opened);
        QVERIFY2(opened.error().contains(error), qPrintable(opened.error()));
        QVERIFY(opened.error().contains(path));
        QCOMPARE(db.lastError(), opened.error());
        QVERIFY(!db.isOpen());
        // Refusing never creates or alters the file.
        QCOMPARE(QFile::exists(path), createFile);
        if (createFile) {
            QCOMPARE(folder.read(QStringLiteral("BD/data.mdb")), contents);
        }
        // Even the build tool's mode refuses an Access file.
        if (contents.startsWith(QByteArray("\x00\x01\x00\x00", 4))) {
            QVERIFY(!db.open(path, Database::OpenMode::Create));
        }
    }

    void keepsTheRollbackJournal()
    {
        TestFolder folder;
        const QString path = folder.filePath(QStringLiteral("dataSesions.mdb"));
        {
            Database db;
            QVERIFY(db.open(path, Database::OpenMode::Create));
            QCOMPARE(
                db.queryValue(QStringLiteral("PRAGMA journal_mode = WAL")).value().toString(), QStringLiteral("wal"));
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE Usuaris (USR TEXT PRIMARY KEY)")));
        }
        // A file left in WAL mode (which fails on a network share) is put back on open.
        Database db;
        QVERIFY(db.open(path));
        QCOMPARE(db.queryValue(QStringLiteral("PRAGMA journal_mode")).value().toString(), QStringLiteral("delete"));
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    void doubleQuotesNameColumnsNeverStrings()
    {
        TestFolder folder;
        Database db = create(folder);
        QVERIFY(!db.query(QStringLiteral("SELECT \"x\" FROM t")));
        QVERIFY2(db.lastError().contains(QLatin1String("no such column: x")), qPrintable(db.lastError()));
        QVERIFY(!db.exec(QStringLiteral("CREATE INDEX i ON t (\"nothere\")")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t (\"a\") VALUES ('x')")));
        QCOMPARE(db.queryValue(QStringLiteral("SELECT \"a\" FROM t")).value().toString(), QStringLiteral("x"));
    }

    void boundValuesStayData()
    {
        TestFolder folder;
        Database db = create(folder);
        const QStringList hostile = {
            QStringLiteral("O'Brien"),
            QStringLiteral("x'); DROP TABLE t; --"),
            QStringLiteral("\"quoted\" \\ #01/02/2003#"),
            QStringLiteral("'; DROP TABLE t; SELECT '"),
        };
        for (const QString &value : hostile) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {value}));
            QVERIFY(db.exec(
                QStringLiteral("INSERT INTO t (a) VALUES (:value)"), QVariantMap{{QStringLiteral("value"), value}}));
        }
        const Result<Rows> rows = db.query(QStringLiteral("SELECT a FROM t ORDER BY rowid"));
        QVERIFY(rows);
        QCOMPARE(rows.value().size(), hostile.size() * 2);
        for (qsizetype i = 0; i < hostile.size(); ++i) {
            QCOMPARE(rows.value().at(2 * i).value(0).toString(), hostile.at(i));
            QCOMPARE(rows.value().at(2 * i + 1).value(QStringLiteral("A")).toString(), hostile.at(i));
        }
        // Matches find the hostile text as it is, by position and by name (with or without the colon).
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM t WHERE a = ?"), {hostile.at(1)}).value(), 2);
        const Result<Rows> named = db.query(QStringLiteral("SELECT count(*) AS n FROM t WHERE a = :a OR a = :b"),
            QVariantMap{{QStringLiteral(":a"), hostile.at(0)}, {QStringLiteral("b"), hostile.at(3)}});
        QVERIFY(named);
        QCOMPARE(named.value().first().value(QStringLiteral("n")), 4);
    }

    void valuesKeepTheirTypes()
    {
        TestFolder folder;
        Database db = create(folder);
        const QVariantList values = {
            QVariant(), QVariant::fromValue(Q_INT64_C(9007199254740993)), 2.5, true,
            QStringLiteral("Süddeutsche Zeitung"),
            QString(), // an empty text, not NULL
            QByteArray("a\0b", 3),
            QByteArray(), // an empty blob, not NULL
        };
        for (const QVariant &value : values) {
            QVERIFY2(db.exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {value}), qPrintable(db.lastError()));
        }
        const Result<Rows> rows = db.query(QStringLiteral("SELECT a, typeof(a) FROM t ORDER BY rowid"));
        QVERIFY(rows);
        const QStringList types = {QStringLiteral("null"), QStringLiteral("integer"), QStringLiteral("real"),
            QStringLiteral("integer"), QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("blob"),
            QStringLiteral("blob")};
        for (qsizetype i = 0; i < values.size(); ++i) {
            QCOMPARE(rows.value().at(i).value(1).toString(), types.at(i));
        }
        QVERIFY(rows.value().at(0).value(0).isNull());
        QCOMPARE(rows.value().at(1).value(0).toLongLong(), Q_INT64_C(9007199254740993));
        QCOMPARE(rows.value().at(1).value(0).typeId(), QMetaType::LongLong);
        QCOMPARE(rows.value().at(2).value(0).toDouble(), 2.5);
        QCOMPARE(rows.value().at(3).value(0).toLongLong(), 1);
        QCOMPARE(rows.value().at(4).value(0).toString(), QStringLiteral("Süddeutsche Zeitung"));
        QCOMPARE(rows.value().at(6).value(0).toByteArray(), QByteArray("a\0b", 3));
    }

    void datesAndTimesUseTheStorageForms()
    {
        TestFolder folder;
        Database db;
        QVERIFY(db.open(folder.filePath(QStringLiteral("dataSesions.mdb")), Database::OpenMode::Create));
        QVERIFY(db.exec(QStringLiteral("CREATE TABLE Usuaris (USR TEXT PRIMARY KEY, temps TEXT, dataMax TEXT)")));
        const QString insert = QStringLiteral("INSERT INTO Usuaris (USR, temps, dataMax) VALUES (?, ?, ?)");
        QVERIFY(db.exec(insert, {QStringLiteral("old"), QTime(7, 5, 9, 999), QDate(2024, 2, 29)}));
        QVERIFY(db.exec(insert, {QStringLiteral("new"), QTime(23, 59, 59), QDate(2024, 3, 1)}));
        QVERIFY(db.exec(insert, {QStringLiteral("never"), QTime(0, 0, 1), storage::neverExpires()}));

        const Result<Rows> old = db.query(QStringLiteral("SELECT temps, dataMax FROM Usuaris WHERE USR = 'old'"));
        QVERIFY(old);
        QCOMPARE(old.value().first().value(QStringLiteral("temps")).toString(), QStringLiteral("07:05:09"));
        QCOMPARE(old.value().first().value(QStringLiteral("dataMax")).toString(), QStringLiteral("2024-02-29"));
        QCOMPARE(storage::timeFromText(QStringLiteral("07:05:09")), QTime(7, 5, 9));
        QVERIFY(!storage::timeFromText(QStringLiteral("25:00:00")).isValid());
        QVERIFY(storage::isNeverExpires(storage::dateFromText(QStringLiteral("1899-12-31"))));

        // The expiry purge's comparison works on the stored text with bound dates.
        const Result<Rows> expired =
            db.query(QStringLiteral("SELECT USR FROM Usuaris WHERE dataMax < ? AND dataMax <> ? ORDER BY USR"),
                {QDate(2024, 3, 1), storage::neverExpires()});
        QVERIFY(expired);
        QCOMPARE(expired.value().size(), 1);
        QCOMPARE(expired.value().first().value(0).toString(), QStringLiteral("old"));
    }

    void refusesMisuse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("params"); // QVariantList or QVariantMap
        QTest::addColumn<QString>("error");

        QTest::newRow("too few values") << QStringLiteral("INSERT INTO t (a) VALUES (?)") << QVariant(QVariantList{})
                                        << QStringLiteral("takes 1 values, 0 were given");
        QTest::newRow("too many values") << QStringLiteral("INSERT INTO t (a) VALUES (?)")
                                         << QVariant(QVariantList{1, 2}) << QStringLiteral("takes 1 values, 2");
        QTest::newRow("missing name") << QStringLiteral("INSERT INTO t (a) VALUES (:a)")
                                      << QVariant(QVariantMap{{QStringLiteral("b"), 1}})
                                      << QStringLiteral("Parameter :a has no value");
        QTest::newRow("unknown name") << QStringLiteral("INSERT INTO t (a) VALUES (:a)")
                                      << QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("ab"), 2}})
                                      << QStringLiteral("has no parameter ab");
        QTest::newRow("unsupported type") << QStringLiteral("INSERT INTO t (a) VALUES (?)")
                                          << QVariant(QVariantList{QPoint(1, 2)}) << QStringLiteral("cannot be bound");
        QTest::newRow("second statement") << QStringLiteral("INSERT INTO t (a) VALUES (1); DROP TABLE t")
                                          << QVariant(QVariantList{}) << QStringLiteral("more than one statement");
    }

    void refusesMisuse()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, params);
        QFETCH(QString, error);
        TestFolder folder;
        Database db = create(folder);
        const Status status =
            params.typeId() == QMetaType::QVariantMap ? db.exec(sql, params.toMap()) : db.exec(sql, params.toList());
        QVERIFY(!status);
        QVERIFY2(status.error().contains(error), qPrintable(status.error()));
        // Nothing of a refused text ran.
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM t")).value(), 0);
    }

    void lowerFoldsAccentedLetters()
    {
        TestFolder folder;
        Database db = create(folder);
        QCOMPARE(db.queryValue(QStringLiteral("SELECT tavolin_lower(?)"), {QStringLiteral("ÉXPLORER.EXE")}).value(),
            QStringLiteral("éxplorer.exe"));
        QCOMPARE(db.queryValue(QStringLiteral("SELECT lower(?)"), {QStringLiteral("ÉXPLORER")}).value(),
            QStringLiteral("Éxplorer"));
        QVERIFY(db.queryValue(QStringLiteral("SELECT tavolin_lower(NULL)")).value().isNull());
        QVERIFY(db.exec(QStringLiteral("INSERT INTO t (a) VALUES (?)"), {QStringLiteral("Éxplorer")}));
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM t WHERE tavolin_lower(a) = ?"),
                       {QStringLiteral("ÉXPLORER").toLower()})
                     .value(),
            1);
    }

    void transactionsCommitOrRollBack()
    {
        TestFolder folder;
        Database db = create(folder);
        {
            Transaction transaction(db);
            QVERIFY(transaction.isActive());
            QVERIFY(db.inTransaction());
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
        } // no commit: rolled back
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.queryValue(QStringLiteral("SELECT count(*) FROM t")).value(), 0);
        {
            Transaction transaction(db);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO t (a) VALUES (2)")));
            // A nested BEGIN is refused rather than silently joining the outer transaction.
            Transaction nested(db);
            QVERIFY(!nested.isActive());
            QVERIFY(!nested.error().isEmpty());
            QVERIFY(transaction.commit());
        }
        // The commit is on disk for every other connection.
        Database other;
        QVERIFY(other.open(db.path()));
        QCOMPARE(other.queryValue(QStringLiteral("SELECT a FROM t")).value(), 2);
    }

    void moveKeepsOneOpenConnection()
    {
        TestFolder folder;
        Database db = create(folder);
        Database moved(std::move(db));
        QVERIFY(!db.isOpen()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
        QVERIFY(!db.exec(QStringLiteral("SELECT 1")));
        QVERIFY(moved.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
        Database assigned;
        assigned = std::move(moved);
        QCOMPARE(assigned.queryValue(QStringLiteral("SELECT count(*) FROM t")).value(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
