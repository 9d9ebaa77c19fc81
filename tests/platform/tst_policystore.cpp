#include "platform/linux/FilePolicyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavolin;

namespace {

const QString Explorer = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString Restrictions = QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Restrictions");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPolicyStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_hive;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // In a folder that does not exist yet, as on a fresh terminal.
        m_hive = m_dir->filePath(QStringLiteral("config/tavolin/policies.hive"));
    }

    void writesReadsBackAndReloads()
    {
        FilePolicyStore store(m_hive);
        QVERIFY(!store.keyExists(Explorer));
        QVERIFY(store.createKey(Explorer).ok());
        QVERIFY(store.keyExists(Explorer));

        const QList<quint32> values = {0, 1, 2, 8388620, 0xffffffffu};
        for (quint32 value : values) {
            const QString name = QStringLiteral("Value%1").arg(value);
            QVERIFY(store.writeDword(Explorer, name, value).ok());
        }
        QVERIFY(store.writeDword(Explorer, QStringLiteral("NoDrives"), 8388620).ok());
        const QString folder = QStringLiteral("/home/kiosk/Mis documentos");
        QVERIFY(store.writeString(Explorer, QStringLiteral("Download Directory"), folder).ok());

        // A fresh store on the same file reads what is on disk.
        const FilePolicyStore reloaded(m_hive);
        for (quint32 value : values) {
            QCOMPARE(reloaded.readDword(Explorer, QStringLiteral("Value%1").arg(value)), std::optional<quint32>(value));
        }
        QCOMPARE(reloaded.readString(Explorer, QStringLiteral("Download Directory")), std::optional<QString>(folder));
        QCOMPARE(reloaded.readDword(Explorer, QStringLiteral("Missing")), std::nullopt);
        // A value of the other type is not there for the reader.
        QCOMPARE(reloaded.readString(Explorer, QStringLiteral("NoDrives")), std::nullopt);
        QCOMPARE(reloaded.readDword(Explorer, QStringLiteral("Download Directory")), std::nullopt);

        const QByteArray text = contents(m_hive);
        QVERIFY(text.contains("[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]"));
        QVERIFY(text.contains("NoDrives=dword:0080000c"));
        QVERIFY(text.contains("Download Directory=sz:/home/kiosk/Mis documentos"));
        struct stat info
        { };
        QCOMPARE(::stat(QFile::encodeName(m_hive).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // Applying the same state again (every start does) leaves the hive file as it is; a changed
    // value or a value of the other type is written.
    void anUnchangedValueIsNotRewritten()
    {
        FilePolicyStore store(m_hive);
        QVERIFY(store.createKey(Explorer).ok());
        QVERIFY(store.writeDword(Explorer, QStringLiteral("NoRun"), 1).ok());
        auto inode = [this]() {
            struct stat info
            { };
            return ::stat(QFile::encodeName(m_hive).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t first = inode();
        QVERIFY(first != 0);
        QVERIFY(store.writeDword(Explorer, QStringLiteral("noRUN"), 1).ok());
        QCOMPARE(inode(), first);
        QVERIFY(store.writeDword(Explorer, QStringLiteral("NoRun"), 0).ok());
        QVERIFY(inode() != first);
        QCOMPARE(store.readDword(Explorer, QStringLiteral("NoRun")), std::optional<quint32>(0));
        QVERIFY(store.writeString(Explorer, QStringLiteral("NoRun"), QStringLiteral("0")).ok());
        QCOMPARE(store.readString(Explorer, QStringLiteral("NoRun")), std::optional<QString>(QStringLiteral("0")));
        // Into a missing key it still fails, unchanged or not.
        QVERIFY(!store.writeDword(QStringLiteral("Software\\Missing"), QStringLiteral("NoRun"), 1).ok());
    }

    void writingIntoAMissingKeyFails()
    {
        FilePolicyStore store(m_hive);
        QVERIFY(!store.writeDword(Explorer, QStringLiteral("NoRun"), 1).ok());
        QVERIFY(!store.writeString(Explorer, QStringLiteral("Run"), QStringLiteral("x")).ok());
        QVERIFY(!QFile::exists(m_hive));

        QVERIFY(store.createKey(Restrictions).ok());
        const QByteArray before = contents(m_hive);
        QVERIFY(!store.writeDword(Explorer, QStringLiteral("NoRun"), 1).ok());
        QCOMPARE(contents(m_hive), before);
        QCOMPARE(store.readDword(Explorer, QStringLiteral("NoRun")), std::nullopt);
    }

    void keysAndNamesIgnoreCase()
    {
        FilePolicyStore store(m_hive);
        QVERIFY(store.createKey(Restrictions).ok());
        QVERIFY(store.createKey(Restrictions.toUpper()).ok()); // already there: no second section
        QVERIFY(store.writeDword(Restrictions.toUpper(), QStringLiteral("NoAdressBar"), 1).ok());
        QVERIFY(store.writeDword(Restrictions.toLower(), QStringLiteral("noadressbar"), 0).ok());
        QCOMPARE(store.readDword(Restrictions, QStringLiteral("NOADRESSBAR")), std::optional<quint32>(0));
        QCOMPARE(contents(m_hive).count("[Software\\"), 1);
        QCOMPARE(contents(m_hive).toLower().count("noadressbar="), 1);

        // The keys above it exist once a key below was created, as in a registry.
        QVERIFY(store.keyExists(QStringLiteral("software\\POLICIES")));
        QVERIFY(store.writeDword(QStringLiteral("Software\\Policies"), QStringLiteral("Inherited"), 7).ok());
        QCOMPARE(store.readDword(QStringLiteral("SOFTWARE\\policies"), QStringLiteral("inherited")),
            std::optional<quint32>(7));
        // A prefix that stops inside a key name is no key.
        QVERIFY(!store.keyExists(QStringLiteral("Software\\Pol")));
        QVERIFY(!store.writeDword(QStringLiteral("Software\\Pol"), QStringLiteral("X"), 1).ok());
    }

    void invalidNamesAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        const QString fine = QStringLiteral("Control Panel\\Desktop");
        QTest::newRow("name with =") << fine << QStringLiteral("a=b") << QString();
        QTest::newRow("name with ]") << fine << QStringLiteral("a]b") << QString();
        QTest::newRow("name with [") << fine << QStringLiteral("[a") << QString();
        QTest::newRow("empty name") << fine << QString() << QString();
        QTest::newRow("blank around name") << fine << QStringLiteral(" NoRun") << QString();
        QTest::newRow("comment name") << fine << QStringLiteral(";NoRun") << QString();
        QTest::newRow("line break in name") << fine << QStringLiteral("No\nRun=1") << QString();
        QTest::newRow("empty key") << QString() << QStringLiteral("NoRun") << QString();
        QTest::newRow("empty key component")
            << QStringLiteral("Control Panel\\\\Desktop") << QStringLiteral("NoRun") << QString();
        QTest::newRow("leading separator") << QStringLiteral("\\Control Panel") << QStringLiteral("NoRun") << QString();
        QTest::newRow("trailing separator")
            << QStringLiteral("Control Panel\\") << QStringLiteral("NoRun") << QString();
        QTest::newRow("key with ]") << QStringLiteral("Control]Panel") << QStringLiteral("NoRun") << QString();
        QTest::newRow("line break in key") << QStringLiteral("Control\n[Panel") << QStringLiteral("NoRun") << QString();
        QTest::newRow("line break in text") << fine << QStringLiteral("Run") << QStringLiteral("a\r\n[Evil]");
    }
    void invalidNamesAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, text);
        FilePolicyStore store(m_hive);
        QVERIFY(store.createKey(QStringLiteral("Control Panel\\Desktop")).ok());
        const QByteArray before = contents(m_hive);

        if (!FilePolicyStore::isValidKeyPath(key)) {
            QVERIFY(!store.createKey(key).ok());
            QVERIFY(!store.keyExists(key));
        }
        if (text.isNull()) {
            QVERIFY(!store.writeDword(key, name, 1).ok());
            QCOMPARE(store.readDword(key, name), std::nullopt);
        } else {
            QVERIFY(!store.writeString(key, name, text).ok());
        }
        QCOMPARE(contents(m_hive), before);
    }

    void stringsKeepTheirText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString(QLatin1String(""));
        QTest::newRow("= and ]") << QStringLiteral("a=b]c[d");
        QTest::newRow("blanks around") << QStringLiteral("  padded  ");
        QTest::newRow("beyond Latin-1") << QStringLiteral("Ñandú € 東京");
        QTest::newRow("looks like a dword") << QStringLiteral("dword:00000001");
        QTest::newRow("tab") << QStringLiteral("a\tb");
    }
    void stringsKeepTheirText()
    {
        QFETCH(QString, text);
        {
            FilePolicyStore store(m_hive);
            QVERIFY(store.createKey(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run")).ok());
            QVERIFY(store
                        .writeString(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"),
                            QStringLiteral("Ctfmon.exe"), text)
                        .ok());
        }
        const FilePolicyStore reloaded(m_hive);
        const auto read = reloaded.readString(
            QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run"), QStringLiteral("Ctfmon.exe"));
        QCOMPARE(read, std::optional<QString>(text));
    }

    void damagedLinesReadAsNoValue_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<quint32>>("dword");
        QTest::newRow("upper case") << QByteArray("V=DWORD:0000000C") << std::optional<quint32>(12);
        QTest::newRow("short") << QByteArray("V=dword:c") << std::optional<quint32>(12);
        QTest::newRow("not hexadecimal") << QByteArray("V=dword:zz") << std::optional<quint32>();
        QTest::newRow("nine digits") << QByteArray("V=dword:1ffffffff") << std::optional<quint32>();
        QTest::newRow("negative") << QByteArray("V=dword:-1") << std::optional<quint32>();
        QTest::newRow("empty") << QByteArray("V=dword:") << std::optional<quint32>();
        QTest::newRow("untyped") << QByteArray("V=12") << std::optional<quint32>();
        QTest::newRow("string") << QByteArray("V=sz:12") << std::optional<quint32>();
    }
    void damagedLinesReadAsNoValue()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<quint32>, dword);
        QVERIFY(QDir().mkpath(QFileInfo(m_hive).absolutePath()));
        QFile file(m_hive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("; edited by hand\n[Control Panel\\Desktop]\n" + line + "\n");
        file.close();
        const FilePolicyStore store(m_hive);
        QCOMPARE(store.readDword(QStringLiteral("control panel\\desktop"), QStringLiteral("V")), dword);
    }

    void anUnreadableHiveIsLeftAlone()
    {
        // A folder where the file should be: nothing is read, and nothing replaces it.
        QVERIFY(QDir().mkpath(m_hive));
        FilePolicyStore store(m_hive);
        QVERIFY(!store.createKey(Explorer).ok());
        QVERIFY(!store.keyExists(Explorer));
        QCOMPARE(store.readDword(Explorer, QStringLiteral("NoRun")), std::nullopt);
        QVERIFY(QFileInfo(m_hive).isDir());
    }
};

QTEST_GUILESS_MAIN(TestPolicyStore)
#include "tst_policystore.moc"
