#include "platform/PlatformConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tavolin;

class TestPlatformConfig : public QObject
{
    Q_OBJECT

private:
    static bool writePlatformFile(const QTemporaryDir &dir, const QByteArray &text)
    {
        QFile file(dir.filePath(QLatin1String(PlatformConfig::FileName)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void defaultsWithoutAFile()
    {
        QTemporaryDir dir;
        const QString c = dir.path();
        const PlatformConfig config(c);
        QCOMPARE(config.controllerFolder(), c);
        QCOMPARE(config.serialDevice(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(config.serialDevice(QStringLiteral("COM2")), QStringLiteral("/dev/ttyS1"));
        QCOMPARE(config.documentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(config.desktopFolder(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
        QCOMPARE(config.mediaFolder(), c);
        QCOMPARE(config.cdBurnFolder(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/cdburn"));
        QCOMPARE(config.policiesFile(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/tavolin/policies.ini"));
        QCOMPARE(config.browserCommand(), QStringLiteral("x-www-browser %1"));
        QCOMPARE(config.profilesFolder(), c + QStringLiteral("/profiles"));
        QCOMPARE(config.wipeList(),
            (QStringList{QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails"),
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QStringLiteral("/recently-used.xbel")}));
        QCOMPARE(config.fileManagerCommand(), QStringLiteral("xdg-open %1"));
        QCOMPARE(config.volumeCommand(), QStringLiteral("pavucontrol"));
        QCOMPARE(config.editorCommand(), QStringLiteral("xdg-open %1"));
        QCOMPARE(config.internetOptionsCommand(), QString());
        QCOMPARE(config.slideshowCommand(), QStringLiteral("libreoffice --show %1"));
        QCOMPARE(config.slideshowProcesses(), QStringList{QStringLiteral("soffice.bin")});
        QCOMPARE(config.cdBurnerCommand(), QString());
        QCOMPARE(config.cdBurnTarget(), QString());
        QCOMPARE(config.cdImageCapacityBytes(), 703LL * 1024 * 1024);
        QCOMPARE(config.watchdogProgram(), c + QStringLiteral("/ControlaTavolin/ControlTavolin"));
        QCOMPARE(config.siblingProgram(), c + QStringLiteral("/Opnova"));
        QCOMPARE(config.rebootCommand(), QStringLiteral("systemctl reboot"));
        QCOMPARE(config.mapShareCommand(), QString());
        QCOMPARE(config.unmapShareCommand(), QString());
        QCOMPARE(config.processScope(), ProcessScope::Descendants);
        QVERIFY(config.processWatchEnds());
        QCOMPARE(config.slideshowHelpers(), (QStringList{QStringLiteral("soffice"), QStringLiteral("oosplash")}));
        for (const char *kept : {"openbox", "Xorg", "dbus-daemon", "pipewire", "wireplumber", "pulseaudio"}) {
            QVERIFY2(config.sessionPrograms().contains(QLatin1String(kept)), kept);
        }
        QVERIFY(config.interpreters().contains(QStringLiteral("python3")));
        QCOMPARE(config.decimalSeparator(), QLatin1Char(','));
        QCOMPARE(config.shortDateFormat(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(config.longTimeFormat(), QStringLiteral("HH:mm:ss"));
        QCOMPARE(config.updateServer(), QString());
        QCOMPARE(config.updateUser(), QStringLiteral("actualizacion"));
        QCOMPARE(config.updatePassword(), QStringLiteral("pim840"));
        QCOMPARE(config.updatePublicKey(), c + QStringLiteral("/ftp/release.pub"));
        QCOMPARE(config.updateRestartDelaySecs(), 5);
        QCOMPARE(config.ftpTimeoutSecs(), 10);
        QCOMPARE(config.ftpCaFile(), QString());
    }

    void readsEveryKey()
    {
        QTemporaryDir dir;
        const QString c = dir.path();
        QVERIFY(writePlatformFile(dir,
            "; every key, in the case and spacing an operator might use\r\n"
            "[Serial]\r\n"
            "COM1 = /dev/ttyUSB0\r\n"
            "com2=/dev/ttyACM1\r\n"
            "[folders]\r\n"
            "profiles=/var/lib/kiosk/profiles\r\n"
            "wipe=/srv/kiosk/Downloads \"/srv/kiosk/My Files\" cache/thumbnails\r\n"
            "documents=/srv/kiosk/Mis documentos\r\n"
            "desktop=/srv/kiosk/Escritorio\r\n"
            "media=/media/cdrom/~TAVO~\r\n"
            "cdburn=staging\r\n"
            "policies=/srv/kiosk/policies.ini\r\n"
            "[programs]\r\n"
            "browser=firefox-esr --kiosk %1\r\n"
            "filemanager=pcmanfm %1\r\n"
            "volume=alsamixer\r\n"
            "editor=mousepad %1\r\n"
            "internetoptions=firefox-esr about:preferences\r\n"
            "slideshow=impress --show %1\r\n"
            "slideshowprocesses=soffice.bin, oosplash  impress\r\n"
            "cdburner=brasero\r\n"
            "watchdog=/opt/watchdog/run\r\n"
            "sibling=tools/opnova\r\n"
            "[commands]\r\n"
            "reboot=/usr/local/bin/kiosk-reboot now\r\n"
            "mapshare=mount -t cifs %2 %1\r\n"
            "unmapshare=umount %1\r\n"
            "[process]\r\n"
            "scope=User\r\n"
            "keep=openbox, dbus-daemon  kiosk-session.sh\r\n"
            "interpreters=bash python3\r\n"
            "watch=LOG\r\n"
            "[regional]\r\n"
            "decimal=.\r\n"
            "shortdate=yyyy-MM-dd\r\n"
            "longtime=hh:mm:ss AP\r\n"
            "[update]\r\n"
            "server=updates.example.net\r\n"
            "user=terminal7\r\n"
            "password= s3cret \r\n"
            "publickey=keys/release.pub\r\n"
            "restartdelay=0\r\n"
            "[cdburn]\r\n"
            "target=stdio:images/cd.iso\r\n"
            "capacity=4482\r\n"
            "[ftp]\r\n"
            "timeout= 4\r\n"
            "cafile=certs/ca.pem\r\n"));
        const PlatformConfig config(c);
        QCOMPARE(config.serialDevice(QStringLiteral("COM1")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(config.serialDevice(QStringLiteral("COM2")), QStringLiteral("/dev/ttyACM1"));
        QCOMPARE(config.documentsFolder(), QStringLiteral("/srv/kiosk/Mis documentos"));
        QCOMPARE(config.desktopFolder(), QStringLiteral("/srv/kiosk/Escritorio"));
        QCOMPARE(config.mediaFolder(), QStringLiteral("/media/cdrom/~TAVO~"));
        QCOMPARE(config.cdBurnFolder(), c + QStringLiteral("/staging"));
        QCOMPARE(config.policiesFile(), QStringLiteral("/srv/kiosk/policies.ini"));
        QCOMPARE(config.browserCommand(), QStringLiteral("firefox-esr --kiosk %1"));
        QCOMPARE(config.profilesFolder(), QStringLiteral("/var/lib/kiosk/profiles"));
        QCOMPARE(config.wipeList(),
            (QStringList{QStringLiteral("/srv/kiosk/Downloads"), QStringLiteral("/srv/kiosk/My Files"),
                c + QStringLiteral("/cache/thumbnails")}));
        QCOMPARE(config.fileManagerCommand(), QStringLiteral("pcmanfm %1"));
        QCOMPARE(config.volumeCommand(), QStringLiteral("alsamixer"));
        QCOMPARE(config.editorCommand(), QStringLiteral("mousepad %1"));
        QCOMPARE(config.internetOptionsCommand(), QStringLiteral("firefox-esr about:preferences"));
        QCOMPARE(config.slideshowCommand(), QStringLiteral("impress --show %1"));
        QCOMPARE(config.slideshowProcesses(),
            (QStringList{QStringLiteral("soffice.bin"), QStringLiteral("oosplash"), QStringLiteral("impress")}));
        QCOMPARE(config.cdBurnerCommand(), QStringLiteral("brasero"));
        QCOMPARE(config.cdBurnTarget(), QStringLiteral("stdio:") + c + QStringLiteral("/images/cd.iso"));
        QCOMPARE(config.cdImageCapacityBytes(), 4482LL * 1024 * 1024);
        QCOMPARE(config.watchdogProgram(), QStringLiteral("/opt/watchdog/run"));
        QCOMPARE(config.siblingProgram(), c + QStringLiteral("/tools/opnova"));
        QCOMPARE(config.rebootCommand(), QStringLiteral("/usr/local/bin/kiosk-reboot now"));
        QCOMPARE(config.mapShareCommand(), QStringLiteral("mount -t cifs %2 %1"));
        QCOMPARE(config.unmapShareCommand(), QStringLiteral("umount %1"));
        QCOMPARE(config.processScope(), ProcessScope::User);
        QCOMPARE(config.sessionPrograms(),
            (QStringList{
                QStringLiteral("openbox"), QStringLiteral("dbus-daemon"), QStringLiteral("kiosk-session.sh")}));
        QCOMPARE(config.interpreters(), (QStringList{QStringLiteral("bash"), QStringLiteral("python3")}));
        QVERIFY(!config.processWatchEnds());
        QCOMPARE(config.decimalSeparator(), QLatin1Char('.'));
        QCOMPARE(config.shortDateFormat(), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(config.longTimeFormat(), QStringLiteral("hh:mm:ss AP"));
        QCOMPARE(config.updateServer(), QStringLiteral("updates.example.net"));
        QCOMPARE(config.updateUser(), QStringLiteral("terminal7"));
        QCOMPARE(config.updatePassword(), QStringLiteral(" s3cret "));
        QCOMPARE(config.updatePublicKey(), c + QStringLiteral("/keys/release.pub"));
        QCOMPARE(config.updateRestartDelaySecs(), 0);
        QCOMPARE(config.ftpTimeoutSecs(), 4);
        QCOMPARE(config.ftpCaFile(), c + QStringLiteral("/certs/ca.pem"));
    }

    // A blank path falls back to its default, while a blank command switches the command off.
    void blankValues()
    {
        QTemporaryDir dir;
        QVERIFY(writePlatformFile(dir,
            "[serial]\nCOM1=\n[folders]\ndocuments=  \nmedia=\nwipe= \nprofiles=\n[programs]\nbrowser=\n"
            "[commands]\nreboot=\n[process]\nscope=everything\nkeep=\n[regional]\ndecimal=\n[update]\npublickey=\n"));
        const PlatformConfig config(dir.path());
        QCOMPARE(config.serialDevice(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(config.documentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        QCOMPARE(config.mediaFolder(), dir.path());
        QCOMPARE(config.browserCommand(), QString());
        // A blank wipe list is a choice too: nothing more is emptied.
        QCOMPARE(config.wipeList(), QStringList());
        QCOMPARE(config.profilesFolder(), dir.path() + QStringLiteral("/profiles"));
        QCOMPARE(config.rebootCommand(), QString());
        QCOMPARE(config.processScope(), ProcessScope::Descendants);
        // An empty keep list is a choice: the user scope then keeps nothing of the session.
        QCOMPARE(config.sessionPrograms(), QStringList());
        QCOMPARE(config.decimalSeparator(), QLatin1Char(','));
        QCOMPARE(config.updatePublicKey(), dir.path() + QStringLiteral("/ftp/release.pub"));
    }

    void coinFrame_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("first"); // -1: any byte
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("maxCount");
        QTest::newRow("no section: any frame") << QByteArray() << -1 << -1 << CoinFrame::DefaultMaxCount;
        QTest::newRow("characters") << QByteArray("first=M\nlast=;\nmaxcount=600\n") << int('M') << int(';') << 600;
        QTest::newRow("bytes in hex") << QByteArray("first=0x02\nlast=0X0d\n") << 2 << 13 << CoinFrame::DefaultMaxCount;
        QTest::newRow("blank is any") << QByteArray("first=\nlast=  \n") << -1 << -1 << CoinFrame::DefaultMaxCount;
        QTest::newRow("unreadable values keep the defaults")
            << QByteArray("first=STX\nlast=0xZZ\nmaxcount=lots\n") << -1 << -1 << CoinFrame::DefaultMaxCount;
        QTest::newRow("count out of range") << QByteArray("maxcount=10000\n") << -1 << -1 << CoinFrame::DefaultMaxCount;
    }

    void coinFrame()
    {
        QFETCH(QByteArray, lines);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, maxCount);
        QTemporaryDir dir;
        QVERIFY(writePlatformFile(dir, lines.isEmpty() ? QByteArray() : "[Coins]\n" + lines));
        const CoinFrame frame = PlatformConfig(dir.path()).coinFrame();
        QCOMPARE(frame.first ? int(uchar(*frame.first)) : -1, first);
        QCOMPARE(frame.last ? int(uchar(*frame.last)) : -1, last);
        QCOMPARE(frame.maxCount, maxCount);
    }

    void mapsPortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << QStringLiteral("COM1") << QStringLiteral("/dev/ttyS0");
        QTest::newRow("lower case, configured") << QStringLiteral("com2") << QStringLiteral("/dev/ttyUSB1");
        QTest::newRow("COM4 by number") << QStringLiteral("COM4") << QStringLiteral("/dev/ttyS3");
        QTest::newRow("a path stays") << QStringLiteral("/dev/serial/by-id/coin-acceptor")
                                      << QStringLiteral("/dev/serial/by-id/coin-acceptor");
        QTest::newRow("COM0 is no port number") << QStringLiteral("COM0") << QStringLiteral("COM0");
    }

    void mapsPortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, device);
        QTemporaryDir dir;
        QVERIFY(writePlatformFile(dir, "[serial]\nCOM2=/dev/ttyUSB1\n"));
        QCOMPARE(PlatformConfig(dir.path()).serialDevice(name), device);
    }
};

QTEST_GUILESS_MAIN(TestPlatformConfig)
#include "tst_platform_config.moc"
