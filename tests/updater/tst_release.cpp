// The signed-release format and the updater's log memo, without a server.
#include "platform/Crypto.h"
#include "updater/LogMemo.h"
#include "updater/Release.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;

class TestRelease : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_private;
    QString m_public;

    QString makeRelease(const QString &name, const QString &version)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        for (const auto &[file, bytes] :
            {std::pair{"setup", QByteArray("#!/bin/sh\n")}, std::pair{"data.bin", QByteArray(5000, 'd')}}) {
            QFile f(QDir(folder).filePath(QString::fromLatin1(file)));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        const Status made = release::signFolder(folder, version, m_private);
        return made ? folder : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_private = m_dir.filePath(QStringLiteral("key.pem"));
        m_public = m_dir.filePath(QStringLiteral("key.pub"));
        QVERIFY(crypto::makeEd25519KeyPair(m_private, m_public));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(m_private) & others, QFileDevice::Permissions());
        // A key is never overwritten.
        QVERIFY(!crypto::makeEd25519KeyPair(m_private, m_public));
    }

    void memoWriter_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QString() << QByteArray("OK") << QStringLiteral("OK");
        QTest::newRow("line feed starts a line") << QStringLiteral("a") << QByteArray("\nb") << QStringLiteral("a\nb");
        QTest::newRow("carriage return dropped") << QString() << QByteArray("a\r\nb\r") << QStringLiteral("a\nb");
        QTest::newRow("tab, escape, DEL") << QString() << QByteArray("a\tb\x1b[2J\x7f") << QStringLiteral("a?b?[2J?");
        QTest::newRow("every byte above '~'")
            << QString() << QByteArray("versi\xc3\xb3n") << QStringLiteral("versi??n");
        QTest::newRow("blank and tilde kept") << QString() << QByteArray(" ~") << QStringLiteral(" ~");
    }

    void memoWriter()
    {
        QFETCH(QString, memo);
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        appendToMemo(memo, text);
        QCOMPARE(memo, expected);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QStringLiteral("setup") << true;
        QTest::newRow("dots inside a name") << QStringLiteral("data.tar.gz") << true;
        QTest::newRow("blank inside") << QStringLiteral("read me.txt") << true;
        QTest::newRow("climbs") << QStringLiteral("../x") << false;
        QTest::newRow("only dots") << QStringLiteral("..") << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("separator") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("..\\x") << false;
        QTest::newRow("control") << QStringLiteral("a\nb") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("too long") << QString(256, QLatin1Char('a')) << false;
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(release::isSafeFileName(name), safe);
    }

    void malformedManifestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray digest = QByteArray(64, 'a');
        QTest::newRow("no header") << QByteArray("version 1\n");
        QTest::newRow("no final line break") << QByteArray("tavolin-release 1\nversion 1");
        QTest::newRow("empty version") << QByteArray("tavolin-release 1\nversion \n");
        QTest::newRow("short digest") << QByteArray("tavolin-release 1\nversion 1\nsha256 abcd  setup\n");
        QTest::newRow("climbing name") << QByteArray("tavolin-release 1\nversion 1\nsha256 " + digest + "  ../setup\n");
        QTest::newRow("the manifest itself")
            << QByteArray("tavolin-release 1\nversion 1\nsha256 " + digest + "  release.manifest\n");
        QTest::newRow("a name twice") << QByteArray(
            "tavolin-release 1\nversion 1\nsha256 " + digest + "  a\nsha256 " + digest + "  a\n");
        QTest::newRow("unknown line") << QByteArray("tavolin-release 1\nversion 1\nsize 12\n");
    }

    void malformedManifestsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!release::Manifest::parse(bytes));
    }

    void signedFolderVerifies()
    {
        const QString folder = makeRelease(QStringLiteral("good"), QStringLiteral("10"));
        QVERIFY(!folder.isEmpty());
        const Status verified = release::verifyFolder(folder, QStringLiteral("10"), m_public);
        QVERIFY2(verified, qPrintable(verified.error()));
        const auto manifest = release::Manifest::parse([&] {
            QFile f(QDir(folder).filePath(QStringLiteral("release.manifest")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        QVERIFY(manifest);
        QCOMPARE(manifest.value().files.size(), 2);
    }

    // Each way a folder can differ from what was signed, and the words that say so.
    void tamperedFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another version") << QStringLiteral("version") << QStringLiteral("signed as version");
        QTest::newRow("file altered") << QStringLiteral("alter") << QStringLiteral("not the one signed");
        QTest::newRow("file missing") << QStringLiteral("remove") << QStringLiteral("missing");
        QTest::newRow("file added") << QStringLiteral("add") << QStringLiteral("not part of the signed release");
        QTest::newRow("manifest edited") << QStringLiteral("manifest") << QStringLiteral("signature");
        QTest::newRow("signed by another key") << QStringLiteral("key") << QStringLiteral("signature");
    }

    void tamperedFoldersAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        const QString folder = makeRelease(QTest::currentDataTag(), QStringLiteral("10"));
        QVERIFY(!folder.isEmpty());
        QDir dir(folder);
        QString expected = QStringLiteral("10");
        QString key = m_public;
        auto append = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::Append));
            f.write(bytes);
        };
        if (change == QLatin1String("version")) {
            expected = QStringLiteral("11");
        } else if (change == QLatin1String("alter")) {
            append(QStringLiteral("data.bin"), "x");
        } else if (change == QLatin1String("remove")) {
            QVERIFY(dir.remove(QStringLiteral("data.bin")));
        } else if (change == QLatin1String("add")) {
            append(QStringLiteral("extra.so"), "x");
        } else if (change == QLatin1String("manifest")) {
            append(QStringLiteral("release.manifest"), "sha256 " + QByteArray(64, 'b') + "  extra.so\n");
        } else if (change == QLatin1String("key")) {
            key = m_dir.filePath(QStringLiteral("other.pub"));
            QVERIFY(crypto::makeEd25519KeyPair(m_dir.filePath(QStringLiteral("other.pem")), key));
        }
        const Status verified = release::verifyFolder(folder, expected, key);
        QVERIFY(!verified);
        QVERIFY2(verified.error().contains(reason), qPrintable(verified.error()));
    }

    // A download pattern may bring more than the release: what the manifest does not name goes.
    void unlistedFilesCanBeRemoved()
    {
        const QString folder = makeRelease(QStringLiteral("extra"), QStringLiteral("3"));
        QVERIFY(!folder.isEmpty());
        QFile extra(QDir(folder).filePath(QStringLiteral("configftp.ini")));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.close();
        QVERIFY(!release::verifyFolder(folder, QStringLiteral("3"), m_public));
        QVERIFY(release::verifyFolder(folder, QStringLiteral("3"), m_public, release::Unlisted::Remove));
        QVERIFY(!extra.exists());
        QVERIFY(release::verifyFolder(folder, QStringLiteral("3"), m_public));
    }
};

QTEST_GUILESS_MAIN(TestRelease)
#include "tst_release.moc"
