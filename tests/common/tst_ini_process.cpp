#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>

using namespace tavolin;
using namespace Qt::StringLiterals;

namespace {

const QString Helper = QStringLiteral(COMMON_HELPER);

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

int runHelper(const QStringList &args)
{
    QProcess child;
    child.start(Helper, args);
    if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    return child.exitCode();
}

} // namespace

class TestIniProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A writer killed at any moment leaves the old file or the new one, never a torn or empty
    // one: the counter always reads back, and every other line is still there.
    void killedWriterLeavesOldOrNewFile()
    {
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        const QString path = keys::infoTavolinPath(folder.controllerFolder());

        QByteArray head = "; settings of this terminal\r\n[settings]\r\n";
        for (int i = 0; i < 60; ++i) {
            head += "rxBonHora" + QByteArray::number(i) + "=12,5\r\n";
        }
        QByteArray tail = "tempsRestant=00:05:30\r\n\r\n[correu]\r\n";
        for (int i = 0; i < 40; ++i) {
            tail += "copia" + QByteArray::number(i) + "=operador" + QByteArray::number(i) + "@example.com\r\n";
        }
        const QByteArray prefix = "contaconexions=";
        QVERIFY(writeBytes(path, head + prefix + "0\r\n" + tail));

        // A fixed seed, so that a failing run's kill delays can be replayed.
        QRandomGenerator random(3101);
        int last = 0;
        int rounds = 0;
        QElapsedTimer clock;
        clock.start();
        while (rounds < 200 && clock.elapsed() < 60000) {
            QProcess child;
            child.start(Helper, {u"count"_s, path, keys::settings, keys::contaconexions});
            QVERIFY(child.waitForStarted());
            // The child has completed one write when it speaks; the random delay then lands the
            // kill anywhere in a later write cycle.
            QVERIFY(child.waitForReadyRead(20000));
            std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
            QCOMPARE(::kill(child.processId(), SIGKILL), 0);
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QByteArray bytes = fileBytes(path);
            QVERIFY2(bytes.startsWith(head) && bytes.endsWith(tail), bytes.left(200).constData());
            const QByteArray line = bytes.mid(head.size(), bytes.size() - head.size() - tail.size());
            QVERIFY2(line.startsWith(prefix) && line.endsWith("\r\n"), line.constData());
            bool ok = false;
            const int n = line.mid(prefix.size(), line.size() - prefix.size() - 2).toInt(&ok);
            QVERIFY2(ok, line.constData());
            QVERIFY2(n > last, qPrintable(u"round %1: %2 after %3"_s.arg(rounds).arg(n).arg(last)));
            QCOMPARE(IniFile(path).readInteger(keys::settings, keys::contaconexions, -1), n);
            last = n;
            ++rounds;
        }
        QVERIFY(rounds >= 20);
    }

    // A settings file that exists but cannot be read must not be replaced by a file holding only
    // the one value being written: everything else in it would be lost.
    void unreadableFileIsNotReplaced()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The child may run as an unprivileged user: let it reach a folder it can write in.
        QVERIFY(QFile::setPermissions(root.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                QFile::ReadGroup | QFile::ExeGroup));
        const QString shared = root.filePath(u"shared"_s);
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);

        // The child can write a file there at all, so a refusal below is about reading.
        const QString fresh = shared + u"/fresh.ini"_s;
        QCOMPARE(runHelper({u"write"_s, fresh, keys::settings, keys::COM, u"COM2"_s}), 0);
        QCOMPARE(IniFile(fresh).readString(keys::settings, keys::COM), u"COM2"_s);

        const QString path = shared + u"/infoTavolin.ini"_s;
        const QByteArray contents = "[settings]\r\nruta=/srv/tavolin/BD\r\nimptotal=1520,5\r\n";
        QVERIFY(writeBytes(path, contents));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        QVERIFY(runHelper({u"write"_s, path, keys::settings, keys::tempsRestant, u"00:01:00"_s}) != 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(fileBytes(path), contents);
    }
};

QTEST_GUILESS_MAIN(TestIniProcess)
#include "tst_ini_process.moc"
