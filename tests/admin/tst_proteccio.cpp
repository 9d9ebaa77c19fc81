// The lock-down: the policy table as written and reverted, the key list, the operating-system
// names, and the console's start-up and buttons on a terminal with a temporary hive.
#include "admin/Configuracio.h"
#include "admin/Proteccio.h"
#include "admin/console/GeneralPage.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/AvisMode.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/FilePolicyStore.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/StartedTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Key paths are compared verbatim against the table's keys and used to read the hive back, so case
// and backslashes must match exactly what proteccio writes.
const QString Explorer = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString Comdlg32 = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32");
const QString Restrictions = QStringLiteral("Software\\Policies\\Microsoft\\Internet Explorer\\Restrictions");
const QString RunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString Desktop = QStringLiteral("Control Panel\\Desktop");
const QString Advanced = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
const QString IE = QStringLiteral("Software\\Microsoft\\Internet Explorer");

// Records every switch set and can refuse some, as a window manager holding a key does.
class RecordingLock final : public DesktopLock
{
public:
    // Every call is logged and its state stored before the refusal is decided, so a refused switch
    // still appears in steps and isOn reports what was asked. A failure is returned only for
    // switches listed in refused.
    Status set(LockSwitch which, bool on) override
    {
        steps.append({which, on});
        m_on[int(which)] = on;
        return refused.contains(which) ? Status::failure(QStringLiteral("held elsewhere")) : Status();
    }
    bool isOn(LockSwitch which) const override { return m_on[int(which)]; }

    // An ordered log of every set call, compared whole against ProtectOrder or UnprotectOrder.
    // Tests clear it to drop the steps taken at start-up.
    QList<QPair<LockSwitch, bool>> steps;
    // Switches whose set call reports a failure. The test fills this before start so refusals
    // apply during start-up.
    QList<LockSwitch> refused;

private:
    // Zero-initialised, so every switch starts off. It is indexed by int(which), so each
    // LockSwitch value must stay below LockSwitchCount.
    bool m_on[LockSwitchCount] = {};
};

// Reports a chosen Windows version; nothing else of it is used.
class VersionSystem final : public System
{
public:
    // Only versionInfo carries data. restart always reports a failure, and share mapping always
    // succeeds without doing anything.
    explicit VersionSystem(OsVersionInfo info)
        : m_info(std::move(info))
    { }
    QString computerName() const override { return {}; }
    QString userName() const override { return {}; }
    OsVersionInfo versionInfo() const override { return m_info; }
    Status restart() override { return Status::failure(QStringLiteral("not here")); }
    Status mapShare(const QString &, const QString &) override { return {}; }
    Status unmapShare(const QString &) override { return {}; }

private:
    OsVersionInfo m_info;
};

using Steps = QList<QPair<LockSwitch, bool>>;

// The exact sequence expected when protecting. ReplaceStartmenu and noTaskbar are set false even
// here, and noDesktop and noStartbutton come before noTaskbar.
const Steps ProtectOrder = {{LockSwitch::ReplaceStartmenu, false}, {LockSwitch::noAltTab, true},
    {LockSwitch::noAltEsc, true}, {LockSwitch::noCtrlEsc, true}, {LockSwitch::noWinkeys, true},
    {LockSwitch::noRButton, true}, {LockSwitch::noAppkey, true}, {LockSwitch::noAltF4, true},
    {LockSwitch::noDesktop, true}, {LockSwitch::noStartbutton, true}, {LockSwitch::noTaskbar, false},
    {LockSwitch::noTaskTray, true}, {LockSwitch::noTaskLinks, true}, {LockSwitch::noAltReturn, true}};

// Every switch goes false, but the order differs from ProtectOrder: noTaskbar comes before
// noDesktop and noStartbutton. Lists are compared whole, so any reordering fails.
const Steps UnprotectOrder = {{LockSwitch::ReplaceStartmenu, false}, {LockSwitch::noAltTab, false},
    {LockSwitch::noAltEsc, false}, {LockSwitch::noCtrlEsc, false}, {LockSwitch::noWinkeys, false},
    {LockSwitch::noRButton, false}, {LockSwitch::noAppkey, false}, {LockSwitch::noAltF4, false},
    {LockSwitch::noTaskbar, false}, {LockSwitch::noDesktop, false}, {LockSwitch::noStartbutton, false},
    {LockSwitch::noTaskTray, false}, {LockSwitch::noTaskLinks, false}, {LockSwitch::noAltReturn, false}};

// The shared rig, with a hive in the test tree and a lock that records its switches; the test
// starts it once it has prepared what an earlier run left.
struct Rig : StartedTerminal
{
    // The settings text always starts with a [settings] section holding dura=30, and any extra
    // lines are appended inside that section. With start false, the test can prepare the folder
    // and hive before start-up runs.
    explicit Rig(const QByteArray &settings = {})
        : StartedTerminal(
              Options{.settings = "[settings]\r\ndura=30\r\n" + settings, .start = false, .testRunsTheClock = false})
    {
        // Start-up and the tests read and write this hive in the test folder. A test may swap the
        // store again before start.
        test->platform->policies = std::make_unique<FilePolicyStore>(folder.filePath(QStringLiteral("policies.ini")));
        auto recording = std::make_unique<RecordingLock>();
        // The raw pointer is kept before ownership moves into the platform. It stays usable while
        // the platform holds the lock.
        lock = recording.get();
        test->platform->lock = std::move(recording);
    }

    // On failure QVERIFY records it and returns from this helper only, so the calling test carries
    // on.
    void start() { QVERIFY(StartedTerminal::start()); }

    // Dereferences whatever store the platform holds now, so it follows a store replaced by the
    // test.
    PolicyStore &store() { return *test->platform->policies; }
    // Returns true as soon as any command run through the shell, joined by spaces, mentions the
    // restart log path.
    bool restartRequested() const
    {
        for (const QStringList &command : std::as_const(test->shell->commands)) {
            if (command.join(QLatin1Char(' ')).contains(folder.restartLog())) {
                return true;
            }
        }
        return false;
    }

    RecordingLock *lock = nullptr;
};

} // namespace

class ProteccioTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableValues_data();
    void tableValues();
    void everyRowIsWrittenAndReverted();
    void createsTheKeysAndKeepsValues();
    void missingKeyStopsTheRest();
    void osNames_data();
    void osNames();
    void bootLoaderCommandsAreSkipped_data();
    void bootLoaderCommandsAreSkipped();
    void startUpAppliesTheStoredState_data();
    void startUpAppliesTheStoredState();
    void refusedSwitchIsNotFatal();
    void buttonWithDifferingPasswords_data();
    void buttonWithDifferingPasswords();
    void buttonRestarts();
    void unwritablePolicyStoreKeepsTheClockAndTellsTheOperator_data();
    void unwritablePolicyStoreKeepsTheClockAndTellsTheOperator();
};

void ProteccioTest::tableValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("protectedValue");
    // With -1 the test expects the protected value to remain after unprotecting.
    QTest::addColumn<qint64>("unprotectedValue"); // -1: left as is

    QTest::newRow("Btn_Forward ends at 1") << Explorer << "Btn_Forward" << 1LL << 0LL;
    QTest::newRow("Btn_Print ends at 1") << Explorer << "Btn_Print" << 1LL << 0LL;
    QTest::newRow("NoDrives C, D and X") << Explorer << "NoDrives" << 8388620LL << 0LL;
    QTest::newRow("NoCDBurning off both ways") << Explorer << "NoCDBurning" << 0LL << 0LL;
    QTest::newRow("Btn_Back kept") << Explorer << "Btn_Back" << 1LL << -1LL;
    QTest::newRow("Btn_Favorites kept") << Explorer << "Btn_Favorites" << 2LL << -1LL;
    QTest::newRow("NoNetHood kept") << Explorer << "NoNetHood" << 1LL << -1LL;
    QTest::newRow("RestGoMenu kept") << Restrictions << "RestGoMenu" << 1LL << -1LL;
    QTest::newRow("NoAdressBar as misspelt") << Restrictions << "NoAdressBar" << 1LL << 0LL;
    QTest::newRow("NoPlacesBar") << Comdlg32 << "NoPlacesBar" << 1LL << 0LL;
    QTest::newRow("ScreenSaveActive kept") << Desktop << "ScreenSaveActive" << 0LL << -1LL;
    QTest::newRow("EnableBalloonTips kept") << Advanced << "EnableBalloonTips" << 0LL << -1LL;
    QTest::newRow("DisableTaskMgr") << QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System")
                                    << "DisableTaskMgr" << 1LL << 0LL;
    QTest::newRow("NoEntireNetwork") << QStringLiteral(
                                            "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network")
                                     << "NoEntireNetwork" << 1LL << 0LL;
}

// Values read back from a hive, against the documented figures rather than the table itself.
void ProteccioTest::tableValues()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(qint64, protectedValue);
    QFETCH(qint64, unprotectedValue);

    TestFolder folder;
    FilePolicyStore store(folder.filePath(QStringLiteral("policies.ini")));
    // The keys are created first, because writing into missing keys fails (see
    // missingKeyStopsTheRest).
    QVERIFY(proteccio::createPolicyKeys(store));
    QVERIFY(proteccio::writeProtected(store, QStringLiteral("/home/kiosk/docs")));
    // The comparison is made as an optional, so an absent value fails instead of passing as zero.
    QCOMPARE(store.readDword(key, name), std::optional<quint32>(quint32(protectedValue)));
    QVERIFY(proteccio::writeUnprotected(store));
    // Row "Btn_Back kept" has -1, so after is 1: the value written on protect must survive the
    // unprotect.
    const qint64 after = unprotectedValue < 0 ? protectedValue : unprotectedValue;
    QCOMPARE(store.readDword(key, name), std::optional<quint32>(quint32(after)));
}

void ProteccioTest::everyRowIsWrittenAndReverted()
{
    const auto table = proteccio::policyTable();
    // The table has exactly 106 rows. Adding or removing a row must also change this count and the
    // kept count below.
    QCOMPARE(table.size(), std::size_t(106));
    // The keys, in the order they are written.
    QStringList keys;
    // Consecutive rows collapse into one key. A key reappearing after another would be listed
    // twice, so the comparison also proves each key's rows are contiguous and in this order.
    for (const proteccio::PolicyValue &row : table) {
        if (keys.isEmpty() || keys.last() != QLatin1String(row.key)) {
            keys.append(QLatin1String(row.key));
        }
    }
    QCOMPARE(keys,
        QStringList({RunKey, Desktop, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network"),
            Explorer, QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"), Restrictions,
            Comdlg32, IE, Advanced}));

    TestFolder folder;
    FilePolicyStore store(folder.filePath(QStringLiteral("policies.ini")));
    QVERIFY(proteccio::createPolicyKeys(store));
    // Unprotecting a fresh hive leaves the kept values absent: it never touches them.
    QVERIFY(proteccio::writeUnprotected(store));
    QVERIFY(!store.readDword(Explorer, QStringLiteral("Btn_Back")));
    QVERIFY(!store.readString(RunKey, QStringLiteral("Ctfmon.exe")));

    const QString documents = folder.documentsFolder();
    QVERIFY(proteccio::writeProtected(store, documents));
    QCOMPARE(store.readString(RunKey, QStringLiteral("Ctfmon.exe")), std::optional<QString>(QString()));
    QCOMPARE(store.readString(IE, QStringLiteral("Download Directory")), std::optional<QString>(documents));
    int kept = 0;
    for (const proteccio::PolicyValue &row : table) {
        const QString key = QLatin1String(row.key);
        const QString name = QLatin1String(row.name);
        // DWORD rows must read back as their protected number and not be readable as strings.
        // String rows must not be readable as DWORDs.
        if (row.type == proteccio::PolicyType::Dword) {
            QCOMPARE(store.readDword(key, name), std::optional<quint32>(row.protectedValue));
            QVERIFY2(!store.readString(key, name), qPrintable(name)); // written as a DWORD
        } else {
            QVERIFY2(!store.readDword(key, name), qPrintable(name));
        }
        // Counts rows whose unprotected value is empty, that is rows unprotect leaves alone: 16 of
        // 106.
        kept += row.unprotectedValue ? 0 : 1;
    }
    QCOMPARE(kept, 16);

    QVERIFY(proteccio::writeUnprotected(store));
    for (const proteccio::PolicyValue &row : table) {
        const QString key = QLatin1String(row.key);
        const QString name = QLatin1String(row.name);
        // After unprotect, rows with a value hold it. Kept DWORD rows still hold the protected
        // value, and the two string rows are checked after the loop.
        if (row.unprotectedValue) {
            QCOMPARE(store.readDword(key, name), row.unprotectedValue);
        } else if (row.type == proteccio::PolicyType::Dword) {
            QCOMPARE(store.readDword(key, name), std::optional<quint32>(row.protectedValue));
        }
    }
    QCOMPARE(store.readString(RunKey, QStringLiteral("Ctfmon.exe")), std::optional<QString>(QString()));
    QCOMPARE(store.readString(IE, QStringLiteral("Download Directory")), std::optional<QString>(documents));
}

void ProteccioTest::createsTheKeysAndKeepsValues()
{
    // There are 10 keys, from Explorer to Desktop. This set is not the table's key sequence above.
    QCOMPARE(proteccio::policyKeys().size(), 10);
    QCOMPARE(proteccio::policyKeys().first(), Explorer);
    QCOMPARE(proteccio::policyKeys().last(), Desktop);

    TestFolder folder;
    FilePolicyStore store(folder.filePath(QStringLiteral("policies.ini")));
    QVERIFY(proteccio::createPolicyKeys(store));
    for (const QString &key : proteccio::policyKeys()) {
        QVERIFY2(store.keyExists(key), qPrintable(key));
    }
    QVERIFY(store.writeDword(Comdlg32, QStringLiteral("NoPlacesBar"), 1));
    // Every start creates the keys again; what is in them stays.
    QVERIFY(proteccio::createPolicyKeys(store));
    QCOMPARE(store.readDword(Comdlg32, QStringLiteral("NoPlacesBar")), std::optional<quint32>(1));
}

void ProteccioTest::missingKeyStopsTheRest()
{
    TestFolder folder;
    FilePolicyStore store(folder.filePath(QStringLiteral("policies.ini")));
    // Every key except Comdlg32 is created, plus RunKey. Then the values are written without
    // createPolicyKeys, so only the Comdlg32 rows meet a missing key.
    for (const QString &key : proteccio::policyKeys()) {
        if (!key.startsWith(Comdlg32)) {
            QVERIFY(store.createKey(key));
        }
    }
    QVERIFY(store.createKey(RunKey));

    QVERIFY(!proteccio::writeProtected(store, folder.documentsFolder()));
    // Rows before Comdlg32 in table order are written. Comdlg32 is not created by the write, and
    // the later IE and Advanced rows are absent, so writing stops at the first failing row.
    QCOMPARE(store.readDword(Restrictions, QStringLiteral("NoBrowserSaveAs")), std::optional<quint32>(0));
    QVERIFY(!store.keyExists(Comdlg32));
    QVERIFY(!store.readString(IE, QStringLiteral("Download Directory")));
    QVERIFY(!store.readDword(Advanced, QStringLiteral("EnableBalloonTips")));

    // Unprotecting the same hive also reports failure.
    QVERIFY(!proteccio::writeUnprotected(store));
}

void ProteccioTest::osNames_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("servicePack");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaderChange");

    QTest::newRow("Win32s") << int(OsVersionInfo::Win32s) << 3 << 11 << ""
                            << "Windows 3.11" << false;
    QTest::newRow("95") << int(OsVersionInfo::Windows9x) << 4 << 0 << ""
                        << "Windows 95" << false;
    // The service pack is matched as given: " A " with its spaces names 98 SE, while a bare "A"
    // gives plain 98.
    QTest::newRow("98 SE") << int(OsVersionInfo::Windows9x) << 4 << 10 << " A "
                           << "Windows 98 SE" << false;
    QTest::newRow("98, A first") << int(OsVersionInfo::Windows9x) << 4 << 10 << "A"
                                 << "Windows 98" << false;
    QTest::newRow("Me") << int(OsVersionInfo::Windows9x) << 4 << 90 << ""
                        << "Windows Millenium" << false;
    QTest::newRow("9x other") << int(OsVersionInfo::Windows9x) << 4 << 50 << ""
                              << "Unknown Version" << false;
    QTest::newRow("NT 4") << int(OsVersionInfo::WindowsNT) << 4 << 0 << ""
                          << "Windows NT 4.0" << false;
    QTest::newRow("NT 3.51") << int(OsVersionInfo::WindowsNT) << 3 << 51 << ""
                             << "Windows NT 3.51" << false;
    QTest::newRow("2000") << int(OsVersionInfo::WindowsNT) << 5 << 0 << ""
                          << "Windows 2000" << true;
    QTest::newRow("XP") << int(OsVersionInfo::WindowsNT) << 5 << 1 << ""
                        << "Windows Whistler" << true;
    // NT 5.2 yields an empty name, and no loader change follows from it.
    QTest::newRow("NT 5.2 has no name") << int(OsVersionInfo::WindowsNT) << 5 << 2 << ""
                                        << "" << false;
    QTest::newRow("NT 6") << int(OsVersionInfo::WindowsNT) << 6 << 1 << ""
                          << "Unknown Version" << false;
    QTest::newRow("NT 10") << int(OsVersionInfo::WindowsNT) << 10 << 0 << ""
                           << "Unknown Version" << false;
}

void ProteccioTest::osNames()
{
    QFETCH(int, platform);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, servicePack);
    QFETCH(QString, name);
    QFETCH(bool, loaderChange);

    OsVersionInfo info;
    info.platform = OsVersionInfo::Platform(platform);
    info.major = major;
    info.minor = minor;
    info.servicePack = servicePack;
    QCOMPARE(proteccio::osName(info), name);
    // bootLoaderChange takes the name, not the version, so it is true only for the names "Windows
    // 2000" and "Windows Whistler".
    QCOMPARE(proteccio::bootLoaderChange(proteccio::osName(info)), loaderChange);
}

void ProteccioTest::bootLoaderCommandsAreSkipped_data()
{
    QTest::addColumn<int>("minor");
    QTest::addColumn<QStringList>("onProtect");
    QTest::addColumn<QStringList>("onUnprotect");

    const QString attrib = QStringLiteral("attrib c:\\ntldr +s +h +r");
    // Each version expects one xcopy of its own loader file followed by the shared attrib line.
    // 5.2 expects no loader command either way.
    QTest::newRow("2000") << 0 << QStringList{QStringLiteral("xcopy c:\\ntldrnof8.txt c:\\ntldr /r /y"), attrib}
                          << QStringList{QStringLiteral("xcopy c:\\ntldrold2000 c:\\ntldr /r /y"), attrib};
    QTest::newRow("XP") << 1 << QStringList{QStringLiteral("xcopy c:\\ntldrnof8xp.txt c:\\ntldr /r /y"), attrib}
                        << QStringList{QStringLiteral("xcopy c:\\ntldroldxp c:\\ntldr /r /y"), attrib};
    QTest::newRow("NT 5.2: no change") << 2 << QStringList() << QStringList();
}

// The loader commands have no meaning here: they are logged as skipped, in the order they ran.
void ProteccioTest::bootLoaderCommandsAreSkipped()
{
    QFETCH(int, minor);
    QFETCH(QStringList, onProtect);
    QFETCH(QStringList, onUnprotect);

    Rig rig;
    OsVersionInfo info;
    info.platform = OsVersionInfo::WindowsNT;
    info.major = 5;
    info.minor = minor;
    // The system is replaced before start, so the protect done at start-up sees this version.
    rig.test->platform->system = std::make_unique<VersionSystem>(info);
    // Collects the skipped lines mentioning ntldr, then clears the skipped list so the next call
    // sees only newer commands.
    const auto loaderCommands = [&rig] {
        QStringList commands;
        for (const QString &line : std::as_const(rig.test->shell->skipped)) {
            if (line.contains(QLatin1String("ntldr"))) {
                commands << line;
            }
        }
        rig.test->shell->skipped.clear();
        return commands;
    };
    // With no proteccio key the terminal starts protected, so the protect commands are logged
    // here.
    rig.start();
    QCOMPARE(loaderCommands(), onProtect);
    QVERIFY(rig.console().proteccio().unprotect());
    QCOMPARE(loaderCommands(), onUnprotect);
    rig.terminal->endProgram();
}

void ProteccioTest::startUpAppliesTheStoredState_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("isProtected");

    // A missing proteccio key counts as protected.
    QTest::newRow("no proteccio key") << QByteArray() << true;
    QTest::newRow("proteccio=1") << QByteArray("proteccio=1\r\n") << true;
    QTest::newRow("proteccio=0") << QByteArray("proteccio=0\r\n") << false;
}

void ProteccioTest::startUpAppliesTheStoredState()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, isProtected);

    Rig rig(settings);
    // A watchdog delivered beside the controller is started on protect.
    QVERIFY(rig.folder.write(QStringLiteral("controller/ControlaTavolin/ControlTavolin"), "#!/bin/sh\n"));
    // A hive left protected by an earlier run.
    {
        // Scoped so this store is gone before start-up opens the same file.
        FilePolicyStore earlier(rig.folder.filePath(QStringLiteral("policies.ini")));
        QVERIFY(earlier.createKey(Comdlg32));
        QVERIFY(earlier.writeDword(Comdlg32, QStringLiteral("NoPlacesBar"), 1));
    }
    rig.start();

    for (const QString &key : proteccio::policyKeys()) {
        QVERIFY2(rig.store().keyExists(key), qPrintable(key));
    }
    // NoPlacesBar was left at 1 by the earlier run. When unprotected it must read 0, so start-up
    // rewrites the stored state rather than trusting the hive.
    QCOMPARE(
        rig.store().readDword(Comdlg32, QStringLiteral("NoPlacesBar")), std::optional<quint32>(isProtected ? 1 : 0));
    QCOMPARE(rig.store().readDword(Explorer, QStringLiteral("NoRun")), std::optional<quint32>(isProtected ? 1 : 0));
    QCOMPARE(rig.lock->steps, isProtected ? ProtectOrder : UnprotectOrder);

    TfrmMenuPrincipal *kiosk = rig.terminal->menuPrincipal();
    // The clock timer runs in both states. The form timer runs only when protected, and the notice
    // only when unprotected.
    QVERIFY(kiosk->TmHora->isActive());
    QCOMPARE(kiosk->TmMostraFormularis->isActive(), isProtected);
    QCOMPARE(rig.terminal->avisMode()->isVisible(), !isProtected);

    const QString watchdog = rig.folder.filePath(QStringLiteral("controller/ControlaTavolin/ControlTavolin"));
    // The watchdog is started as a one-word command only when protecting. The msctf unregister
    // command is logged as skipped only then.
    QCOMPARE(rig.test->shell->started.contains(QStringList{watchdog}), isProtected);
    QCOMPARE(rig.test->shell->skipped.contains(QStringLiteral("regsvr32 /s /u msctf.dll")), isProtected);
    rig.terminal->endProgram();
}

void ProteccioTest::refusedSwitchIsNotFatal()
{
    Rig rig;
    // Two refused switches must not stop the remaining switches, the policy writes or the kiosk
    // timers.
    rig.lock->refused = {LockSwitch::noAltTab, LockSwitch::noAltF4};
    rig.start();
    QCOMPARE(rig.lock->steps, ProtectOrder);
    // Download Directory is a string value, so it reads as no DWORD but as the documents folder.
    QCOMPARE(rig.store().readDword(IE, QStringLiteral("Download Directory")), std::nullopt);
    QCOMPARE(rig.store().readString(IE, QStringLiteral("Download Directory")),
        std::optional<QString>(rig.console().documentsFolder()));
    QVERIFY(rig.terminal->menuPrincipal()->TmMostraFormularis->isActive());
    rig.terminal->endProgram();
}

void ProteccioTest::buttonWithDifferingPasswords_data()
{
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QString>("messageKey");

    QTest::newRow("protect") << true << "c_10";
    QTest::newRow("unprotect") << false << "c_11";
}

void ProteccioTest::buttonWithDifferingPasswords()
{
    QFETCH(bool, protect);
    QFETCH(QString, messageKey);

    // The terminal starts in the opposite state, so the button changes it.
    Rig rig(protect ? QByteArray("proteccio=0\r\n") : QByteArray("proteccio=1\r\n"));
    rig.start();
    // A short delay means any restart would come quickly, yet none is expected.
    rig.terminal->restartDelayMs = 10;
    rig.console().general().ePassword->setText(QStringLiteral("uno"));
    rig.console().general().mskConfirmaPSW->setText(QStringLiteral("dos"));
    // Start-up steps are dropped so that only the button's switches are compared.
    rig.lock->steps.clear();

    QString shown;
    // Reads the balloon text and closes the modal so that click returns.
    whenModal([&shown](QWidget *modal) {
        if (auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"))) {
            shown = text->text();
        }
        modal->close();
    });
    (protect ? rig.console().btnProteger : rig.console().btnDesproteger)->click();

    QCOMPARE(shown, rig.terminal->languageText(QStringLiteral("MsgBox_MenuConfiguracio"), messageKey));
    // Guards against the comparison passing with two empty strings.
    QVERIFY(!shown.isEmpty());
    // The mismatched passwords only bring a message: the state is still saved, the hive and
    // switches follow it, and nothing restarts or ends.
    QCOMPARE(rig.terminal->settings().readRaw(keys::settings, keys::proteccio),
        std::optional<QString>(protect ? QStringLiteral("1") : QStringLiteral("0")));
    QCOMPARE(rig.store().readDword(Comdlg32, QStringLiteral("NoPlacesBar")), std::optional<quint32>(protect ? 1 : 0));
    QCOMPARE(rig.lock->steps, protect ? ProtectOrder : UnprotectOrder);
    QVERIFY(!rig.terminal->restartAsked());
    QVERIFY(!rig.restartRequested());
    QVERIFY(!QFile::exists(rig.folder.restartLog()));
    QVERIFY(!rig.terminal->isEnding());
    rig.terminal->endProgram();
}

void ProteccioTest::buttonRestarts()
{
    Rig rig(QByteArray("proteccio=1\r\n"));
    rig.start();
    rig.terminal->restartDelayMs = 10;
    rig.console().show();
    // The edited duration must reach the saved settings as the button saves them.
    rig.console().general().txtDuracio->setText(QStringLiteral("45"));

    rig.console().btnDesproteger->click();
    QVERIFY(!rig.console().isVisible());
    // The console hides and the restart timer starts, but the restart command is only issued once
    // the timer fires and the terminal ends.
    QVERIFY(rig.terminal->restartTimer().isActive());
    QVERIFY(!rig.restartRequested()); // only after the pause
    WAIT_VERIFY(rig.terminal->isEnding());
    QVERIFY(rig.restartRequested());
    // The settings were saved with the new state.
    QCOMPARE(
        rig.terminal->settings().readRaw(keys::settings, keys::dura), std::optional<QString>(QStringLiteral("45")));
    // The default of true means a missing key would fail this check.
    QCOMPARE(rig.terminal->settings().readBool(keys::settings, keys::proteccio, true), false);
    QVERIFY(rig.terminal->avisMode()->isVisible());
}

void ProteccioTest::unwritablePolicyStoreKeepsTheClockAndTellsTheOperator_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("isProtected");
    QTest::newRow("protected") << QByteArray("proteccio=1\r\n") << true;
    QTest::newRow("unprotected") << QByteArray("proteccio=0\r\n") << false;
}

void ProteccioTest::unwritablePolicyStoreKeepsTheClockAndTellsTheOperator()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, isProtected);

    Rig rig(settings);
    // The hive's folder is a file: nothing can be written into the store.
    QVERIFY(rig.folder.write(QStringLiteral("blocked"), "a file, not a folder"));
    rig.test->platform->policies =
        std::make_unique<FilePolicyStore>(rig.folder.filePath(QStringLiteral("blocked/policies.ini")));
    rig.start();

    // Coins and the service code are still read, and the bar follows the stored state.
    TfrmMenuPrincipal *kiosk = rig.terminal->menuPrincipal();
    QVERIFY(kiosk->TmHora->isActive());
    QCOMPARE(kiosk->TmMostraFormularis->isActive(), isProtected);
    // The kiosk's left edge is non-negative only when protected.
    QCOMPARE(kiosk->geometry().left() >= 0, isProtected);
    QCOMPARE(rig.terminal->avisMode()->isVisible(), !isProtected);

    // The operator is told at the next opening of the console, once.
    QStringList told;
    // A std::function so the handler can register itself again. The first modal is the console
    // itself, with no balloon, so the handler waits for the next one.
    std::function<void(QWidget *)> answer = [&](QWidget *modal) {
        auto *text = modal->findChild<QLabel *>(QStringLiteral("balloonText"));
        if (!text) {
            whenModal(answer); // the console itself
            return;
        }
        told.append(text->text());
        modal->close();
    };
    whenModal(answer);
    rig.console().show();
    // Waits until the message has been caught, because it appears after the console shows.
    WAIT_COMPARE(told.size(), 1);
    QCOMPARE(told.constFirst(),
        rig.terminal->languageText(QStringLiteral("MsgBox_MenuConfiguracio"), QStringLiteral("c_proteccio")));
    QVERIFY(!told.constFirst().isEmpty());
    // A second opening, with events processed twice for anything queued, must bring no further
    // message and no assistant.
    rig.console().hide();
    rig.console().show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(!rig.terminal->asistent().isShowing());
    QCOMPARE(told.size(), 1);
    rig.console().hide();
    rig.terminal->endProgram();
}

QTEST_MAIN(ProteccioTest)
#include "tst_proteccio.moc"
