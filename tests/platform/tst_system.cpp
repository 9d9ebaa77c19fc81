#include "platform/PlatformConfig.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSystem.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QSysInfo>
#include <QTest>

using namespace tavolin;

class TestSystem : public QObject
{
    Q_OBJECT

private:
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private Q_SLOTS:
    void reportsThisMachine()
    {
        test::TestFolder folder;
        const PlatformConfig config(folder.controllerFolder());
        LinuxShell shell;
        const LinuxSystem system(config, shell);
        QCOMPARE(system.computerName(), QSysInfo::machineHostName());
        if (::getuid() == 0) {
            QCOMPARE(system.userName(), QStringLiteral("root"));
        } else {
            QVERIFY(!system.userName().isEmpty());
        }
        // A kernel numbered 5.0 or 5.1 must not pass for a system whose boot loader gets swapped.
        const OsVersionInfo version = system.versionInfo();
        QCOMPARE(version.platform, OsVersionInfo::WindowsNT);
        QCOMPARE(version.major, 6);
        QCOMPARE(version.description, QStringLiteral("Linux ") + QSysInfo::kernelVersion());
    }

    void runsTheConfiguredCommands()
    {
        test::TestFolder folder;
        const QString log = folder.filePath(QStringLiteral("share.log"));
        // Arguments reach the scripts as positional parameters, never as script text.
        IniFile ini(folder.controllerFolder() + QLatin1Char('/') + QLatin1String(PlatformConfig::FileName));
        QVERIFY(ini.writeString(QStringLiteral("commands"), QStringLiteral("mapshare"),
                       QStringLiteral("sh -c 'echo \"map $1|$2\" >> \"$3\"' sh %1 %2 \"") + log + QLatin1Char('"'))
                    .ok());
        QVERIFY(ini.writeString(QStringLiteral("commands"), QStringLiteral("unmapshare"),
                       QStringLiteral("sh -c 'echo \"unmap $1\" >> \"$2\"' sh %1 \"") + log + QLatin1Char('"'))
                    .ok());

        const PlatformConfig config(folder.controllerFolder());
        LinuxShell shell;
        LinuxSystem system(config, shell);
        QVERIFY(system.restart().ok());
        WAIT_COMPARE(readText(folder.restartLog()), QStringLiteral("restart\n"));

        QVERIFY(system.mapShare(QStringLiteral("/mnt/saved sessions"), QStringLiteral("//server/kiosk share")).ok());
        WAIT_COMPARE(readText(log), QStringLiteral("map /mnt/saved sessions|//server/kiosk share\n"));
        QVERIFY(system.unmapShare(QStringLiteral("/mnt/saved sessions")).ok());
        WAIT_VERIFY(readText(log).endsWith(QStringLiteral("unmap /mnt/saved sessions\n")));
    }

    void withoutCommandsNothingRuns()
    {
        test::TestFolder folder;
        IniFile ini(folder.controllerFolder() + QLatin1Char('/') + QLatin1String(PlatformConfig::FileName));
        QVERIFY(ini.writeString(QStringLiteral("commands"), QStringLiteral("reboot"), QString()).ok());
        QVERIFY(ini.deleteKey(QStringLiteral("commands"), QStringLiteral("unmapshare")).ok());
        const PlatformConfig config(folder.controllerFolder());
        LinuxShell shell;
        LinuxSystem system(config, shell);
        QVERIFY(!system.restart().ok());
        QVERIFY(!system.mapShare(QStringLiteral("/mnt/s"), QStringLiteral("//server/s")).ok());
        QVERIFY(!system.unmapShare(QStringLiteral("/mnt/s")).ok());
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
