#include "admin/Proteccio.h"

#include "admin/Configuracio.h"
#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <array>

Q_LOGGING_CATEGORY(lcProtection, "tavolin.protection")

namespace tavolin {

namespace proteccio {

namespace {

constexpr const char *Run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char *Desktop = "Control Panel\\Desktop";
constexpr const char *Network = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network";
constexpr const char *Explorer = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const char *SystemPolicies = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char *Restrictions = "Software\\Policies\\Microsoft\\Internet Explorer\\Restrictions";
constexpr const char *Comdlg32 = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32";
constexpr const char *InternetExplorer = "Software\\Microsoft\\Internet Explorer";
constexpr const char *Advanced = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

constexpr PolicyValue dword(const char *key, const char *name, quint32 protectedValue, quint32 unprotectedValue)
{
    return {key, name, PolicyType::Dword, protectedValue, PolicyText::None, unprotectedValue};
}

constexpr PolicyValue kept(const char *key, const char *name, quint32 protectedValue)
{
    return {key, name, PolicyType::Dword, protectedValue, PolicyText::None, std::nullopt};
}

constexpr PolicyValue text(const char *key, const char *name, PolicyText protectedText)
{
    return {key, name, PolicyType::String, 0, protectedText, std::nullopt};
}

// "Btn_Forward" and "Btn_Print" appear once, with the value that counts.
const PolicyValue Table[] = {
    text(Run, "Ctfmon.exe", PolicyText::Empty),
    kept(Desktop, "ScreenSaveActive", 0),
    dword(Network, "NoEntireNetwork", 1, 0),
    kept(Explorer, "Btn_Back", 1),
    dword(Explorer, "Btn_Forward", 1, 0),
    kept(Explorer, "Btn_Favorites", 2),
    kept(Explorer, "Btn_Folders", 2),
    kept(Explorer, "Btn_Fullscreen", 2),
    kept(Explorer, "Btn_History", 2),
    kept(Explorer, "Btn_Home", 2),
    kept(Explorer, "Btn_MailNews", 2),
    kept(Explorer, "Btn_Media", 2),
    kept(Explorer, "Btn_Tools", 2),
    dword(Explorer, "Btn_Print", 1, 0),
    kept(Explorer, "NoSMHelp", 1),
    dword(Explorer, "NoTrayContextMenu", 1, 0),
    dword(Explorer, "NoDriveTypeAutoRun", 1, 0),
    dword(Explorer, "NoClose", 1, 0),
    dword(Explorer, "NoLogoff", 1, 0),
    dword(Explorer, "NoDesktop", 1, 0),
    dword(Explorer, "NoStartMenu", 1, 0),
    dword(Explorer, "NoActiveDesktopChanges", 1, 0),
    dword(Explorer, "Btn_Copy", 1, 0),
    dword(Explorer, "Btn_Cut", 1, 0),
    dword(Explorer, "Btn_Discussions", 1, 0),
    dword(Explorer, "Btn_Edit", 1, 0),
    dword(Explorer, "Btn_Encoding", 1, 0),
    dword(Explorer, "Btn_Paste", 1, 0),
    dword(Explorer, "Btn_Refresh", 1, 0),
    dword(Explorer, "Btn_Search", 1, 0),
    dword(Explorer, "Btn_Size", 1, 0),
    dword(Explorer, "Btn_Stop", 1, 0),
    dword(Explorer, "ConfirmFileDelete", 1, 0),
    dword(Explorer, "MaxRecentDocs", 1, 0),
    dword(Explorer, "NoBandCustomize", 1, 0),
    dword(Explorer, "NoChangeAnimation", 1, 0),
    dword(Explorer, "NoChangeKeyboardNavigationIndicators", 1, 0),
    dword(Explorer, "NoComputersNearMe", 1, 0),
    dword(Explorer, "NoDFSTab", 1, 0),
    dword(Explorer, "NoDrives", 8388620, 0),
    dword(Explorer, "NoFileMenu", 1, 0),
    dword(Explorer, "NoFolderOptions", 1, 0),
    dword(Explorer, "NoHardwareTab", 1, 0),
    dword(Explorer, "NoManageMyComputerVerb", 1, 0),
    dword(Explorer, "NoNetConnectDisconnect", 1, 0),
    dword(Explorer, "NoRecycleFiles", 1, 0),
    dword(Explorer, "NoSecurityTab", 1, 0),
    dword(Explorer, "NoSharedDocuments", 1, 0),
    dword(Explorer, "NoShellSearchButton", 1, 0),
    dword(Explorer, "NoThumbnailCache", 1, 0),
    dword(Explorer, "NoToolbarCustomize", 1, 0),
    dword(Explorer, "NoViewContextMenu", 1, 0),
    dword(Explorer, "NoViewOnDrive", 1, 0),
    dword(Explorer, "SpecifyDefaultButtons", 1, 0),
    dword(Explorer, "NoRun", 1, 0),
    dword(Explorer, "NoCDBurning", 0, 0),
    dword(Explorer, "ForceClassicControlPanel", 1, 0),
    dword(Explorer, "NoControlPanel", 1, 0),
    dword(Explorer, "ForceStartMenuLogOff", 1, 0),
    dword(Explorer, "NoFavoritesMenu", 1, 0),
    dword(Explorer, "NoFind", 1, 0),
    dword(Explorer, "NoSMMyDocs", 1, 0),
    dword(Explorer, "NoStartMenuSubFolders", 1, 0),
    dword(Explorer, "NoWindowsUpdate", 1, 0),
    dword(Explorer, "ClearRecentDocsOnExit", 1, 0),
    dword(Explorer, "NoChangeStartMenu", 1, 0),
    dword(Explorer, "NoCommonGroups", 1, 0),
    dword(Explorer, "NoInstrumentation", 1, 0),
    dword(Explorer, "NoRecentDocsHistory", 1, 0),
    dword(Explorer, "NoRecentDocsMenu", 1, 0),
    dword(Explorer, "NoSetFolders", 1, 0),
    dword(Explorer, "NoSetTaskbar", 1, 0),
    dword(Explorer, "NoSMMyPictures", 1, 0),
    dword(Explorer, "NoStartMenuMFUprogramsList", 1, 0),
    dword(Explorer, "NoStartMenuMorePrograms", 1, 0),
    dword(Explorer, "NoStartMenuMyMusic", 1, 0),
    dword(Explorer, "NoStartMenuNetworkPlaces", 1, 0),
    dword(Explorer, "NoStartMenuPinnedList", 1, 0),
    dword(Explorer, "NoUserNameInStartMenu", 1, 0),
    dword(Explorer, "StartMenuLogOff", 1, 0),
    dword(Explorer, "NoNetworkConnections", 1, 0),
    kept(Explorer, "NoNetHood", 1),
    dword(SystemPolicies, "DisableTaskMgr", 1, 0),
    dword(SystemPolicies, "DisableLockWorkstation", 1, 0),
    dword(SystemPolicies, "DisableChangePassword", 1, 0),
    dword(Restrictions, "NoAdressBar", 1, 0),
    dword(Restrictions, "NoBrowserContextMenu", 0, 0),
    dword(Restrictions, "NoBrowserOptions", 1, 0),
    dword(Restrictions, "NoFileNew", 1, 0),
    dword(Restrictions, "NoFavorites", 1, 0),
    dword(Restrictions, "NoToolbarOptions", 1, 0),
    dword(Restrictions, "NoFileUrl", 1, 0),
    dword(Restrictions, "NoFindFiles", 1, 0),
    dword(Restrictions, "NoLinksBar", 1, 0),
    dword(Restrictions, "NoTheaterMode", 1, 0),
    dword(Restrictions, "NoFileOpen", 1, 0),
    dword(Restrictions, "NoViewSource", 1, 0),
    dword(Restrictions, "NoBrowserBars", 1, 0),
    kept(Restrictions, "RestGoMenu", 1),
    dword(Restrictions, "NoSelectDownloadDir", 0, 0),
    dword(Restrictions, "NoBrowserSaveAs", 0, 0),
    dword(Comdlg32, "NoBackButton", 1, 0),
    dword(Comdlg32, "NoFileMru", 1, 0),
    dword(Comdlg32, "NoPlacesBar", 1, 0),
    text(InternetExplorer, "Download Directory", PolicyText::DocumentsFolder),
    kept(Advanced, "EnableBalloonTips", 0),
};

// The start-up list of keys; the Run key is left out because every user hive has it already.
const QStringList Keys = {
    QString::fromLatin1(Explorer),
    QString::fromLatin1(SystemPolicies),
    QString::fromLatin1(Network),
    QString::fromLatin1(Restrictions),
    QString::fromLatin1(Comdlg32),
    QString::fromLatin1(Advanced),
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\Placesbar"),
    QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"),
    QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Main"),
    QString::fromLatin1(Desktop),
};

constexpr LockStep ProtectSwitches[] = {
    {LockSwitch::ReplaceStartmenu, false},
    {LockSwitch::noAltTab, true},
    {LockSwitch::noAltEsc, true},
    {LockSwitch::noCtrlEsc, true},
    {LockSwitch::noWinkeys, true},
    {LockSwitch::noRButton, true},
    {LockSwitch::noAppkey, true},
    {LockSwitch::noAltF4, true},
    {LockSwitch::noDesktop, true},
    {LockSwitch::noStartbutton, true},
    {LockSwitch::noTaskbar, false},
    {LockSwitch::noTaskTray, true},
    {LockSwitch::noTaskLinks, true},
    {LockSwitch::noAltReturn, true},
};

constexpr LockStep UnprotectBefore[] = {
    {LockSwitch::ReplaceStartmenu, false},
    {LockSwitch::noAltTab, false},
    {LockSwitch::noAltEsc, false},
    {LockSwitch::noCtrlEsc, false},
    {LockSwitch::noWinkeys, false},
    {LockSwitch::noRButton, false},
    {LockSwitch::noAppkey, false},
    {LockSwitch::noAltF4, false},
};

constexpr LockStep UnprotectAfter[] = {
    {LockSwitch::noTaskbar, false},
    {LockSwitch::noDesktop, false},
    {LockSwitch::noStartbutton, false},
    {LockSwitch::noTaskTray, false},
    {LockSwitch::noTaskLinks, false},
    {LockSwitch::noAltReturn, false},
};

Status writeColumn(PolicyStore &store, bool protect, const QString &documentsFolder)
{
    for (const PolicyValue &row : Table) {
        const QString key = QString::fromLatin1(row.key);
        const QString name = QString::fromLatin1(row.name);
        Status written;
        if (protect && row.type == PolicyType::String) {
            written = store.writeString(
                key, name, row.protectedText == PolicyText::DocumentsFolder ? documentsFolder : QString());
        } else if (protect) {
            written = store.writeDword(key, name, row.protectedValue);
        } else if (row.unprotectedValue) {
            written = store.writeDword(key, name, *row.unprotectedValue);
        }
        if (!written) {
            return Status::failure(QStringLiteral("%1\\%2: %3").arg(key, name, written.error()));
        }
    }
    return {};
}

} // namespace

std::span<const PolicyValue> policyTable()
{
    return Table;
}

const QStringList &policyKeys()
{
    return Keys;
}

Status createPolicyKeys(PolicyStore &store)
{
    Status first;
    // A real user hive always holds the Run key; a fresh hive file needs it made.
    for (const QString &key : Keys + QStringList{QString::fromLatin1(Run)}) {
        if (store.keyExists(key)) {
            continue;
        }
        const Status created = store.createKey(key);
        if (!created) {
            qCWarning(lcProtection) << "cannot create policy key" << key << created.error();
            if (first) {
                first = created;
            }
        }
    }
    return first;
}

Status writeProtected(PolicyStore &store, const QString &documentsFolder)
{
    return writeColumn(store, true, documentsFolder);
}

Status writeUnprotected(PolicyStore &store)
{
    return writeColumn(store, false, {});
}

QString osName(const OsVersionInfo &info)
{
    const QString unknown = QStringLiteral("Unknown Version");
    switch (info.platform) {
    case OsVersionInfo::Win32s:
        return QStringLiteral("Windows 3.11");
    case OsVersionInfo::Windows9x:
        switch (info.minor) {
        case 0:
            return QStringLiteral("Windows 95");
        case 10:
            return info.servicePack.size() > 1 && info.servicePack.at(1) == QLatin1Char('A')
                ? QStringLiteral("Windows 98 SE")
                : QStringLiteral("Windows 98");
        case 90:
            return QStringLiteral("Windows Millenium");
        default:
            return unknown;
        }
    case OsVersionInfo::WindowsNT:
        if (info.major == 3 || info.major == 4) {
            return QStringLiteral("Windows NT %1.%2").arg(info.major).arg(info.minor);
        }
        if (info.major == 5) {
            if (info.minor == 0) {
                return QStringLiteral("Windows 2000");
            }
            if (info.minor == 1) {
                return QStringLiteral("Windows Whistler");
            }
            return {};
        }
        return info.major >= 6 ? unknown : QString();
    case OsVersionInfo::Other:
        break;
    }
    return {};
}

bool bootLoaderChange(const QString &name)
{
    return name == QLatin1String("Windows 2000") || name == QLatin1String("Windows Whistler");
}

QStringList bootLoaderCommands(const QString &name, bool protect)
{
    QString loader;
    if (name == QLatin1String("Windows 2000")) {
        loader = protect ? QStringLiteral("c:\\ntldrnof8.txt") : QStringLiteral("c:\\ntldrold2000");
    } else if (name == QLatin1String("Windows Whistler")) {
        loader = protect ? QStringLiteral("c:\\ntldrnof8xp.txt") : QStringLiteral("c:\\ntldroldxp");
    } else {
        return {};
    }
    return {QStringLiteral("xcopy %1 c:\\ntldr /r /y").arg(loader), QStringLiteral("attrib c:\\ntldr +s +h +r")};
}

std::span<const LockStep> protectSwitches()
{
    return ProtectSwitches;
}

std::span<const LockStep> unprotectSwitchesBeforeNotice()
{
    return UnprotectBefore;
}

std::span<const LockStep> unprotectSwitchesAfterNotice()
{
    return UnprotectAfter;
}

} // namespace proteccio

SystemProtection::SystemProtection(Terminal &terminal)
    : m_terminal(terminal)
{ }

void SystemProtection::setSwitches(std::span<const proteccio::LockStep> steps)
{
    DesktopLock *lock = m_terminal.platform().lock.get();
    if (!lock) {
        qCWarning(lcProtection) << "no desktop lock: switches not set";
        return;
    }
    for (const proteccio::LockStep &step : steps) {
        // A combination held by the window manager cannot be taken; the rest still counts.
        const Status set = lock->set(step.which, step.on);
        if (!set) {
            qCWarning(lcProtection) << "lock switch" << lockSwitchName(step.which) << step.on << set.error();
        }
    }
}

void SystemProtection::showBackgroundScreen(bool show)
{
    m_terminal.showBackgroundScreen(show);
}

void SystemProtection::switchWatches(bool on)
{
    if (m_switchWatches) {
        m_switchWatches(on);
    }
}

void SystemProtection::swapBootLoader(bool protect)
{
    Platform &platform = m_terminal.platform();
    const QString os = proteccio::osName(platform.system->versionInfo());
    const QStringList commands = proteccio::bootLoaderCommands(os, protect);
    if (commands.isEmpty()) {
        qCInfo(lcProtection) << "no boot loader change on" << os;
    }
    // Skipped commands finish at once: the pause after each has nothing to wait for.
    for (const QString &command : commands) {
        platform.shell->skip(command);
    }
}

Status SystemProtection::protect()
{
    Platform &platform = m_terminal.platform();
    // The watchdog is an outside program; a missing one simply does nothing.
    const QString watchdog = platform.config.watchdogProgram();
    if (QFileInfo(watchdog).isFile()) {
        const Status started = platform.shell->start(watchdog);
        if (!started) {
            qCWarning(lcProtection) << "watchdog not started:" << started.error();
        }
    } else {
        qCInfo(lcProtection) << "no watchdog at" << watchdog;
    }
    // The text-services switch has no meaning here.
    platform.shell->skip(QStringLiteral("regsvr32 /s /u msctf.dll"));
    // The lock-down of keys and mouse first, then the policies.
    setSwitches(proteccio::protectSwitches());
    // A failed write leaves the rest of the lock-down list undone.
    Status written;
    if (PolicyStore *store = platform.policies.get()) {
        const QString documents =
            m_terminal.console() ? m_terminal.console()->documentsFolder() : platform.config.documentsFolder();
        written = proteccio::writeProtected(*store, documents);
    } else {
        qCWarning(lcProtection) << "no policy store: policies not written";
    }
    if (written) {
        showBackgroundScreen(true);
        swapBootLoader(true);
    }
    // The notice goes, the bar keeps its place over the customer's windows and the clock runs,
    // however the lock-down list ended: a terminal whose policy store cannot be written must
    // still sell time and read the service code that brings the operator.
    m_terminal.showOutOfServiceNotice(false);
    if (KioskBar *bar = m_terminal.bar()) {
        bar->placeBar(true);
        bar->setWindowKeeper(true);
        bar->startClock();
    }
    if (written) {
        switchWatches(true);
    }
    return noteOutcome(written, "protect");
}

Status SystemProtection::unprotect()
{
    Platform &platform = m_terminal.platform();
    // The policies first: a failed write stops the rest of the list.
    Status written;
    if (PolicyStore *store = platform.policies.get()) {
        written = proteccio::writeUnprotected(*store);
    } else {
        qCWarning(lcProtection) << "no policy store: policies not written";
    }
    if (written) {
        // The key and mouse switches go, in two parts around the notice for older systems.
        setSwitches(proteccio::unprotectSwitchesBeforeNotice());
        if (!m_ntNoticeShown && platform.lock && !platform.lock->isNtBased()) {
            m_ntNoticeShown = true;
            m_terminal.consoleAsistent().show(MessageKind::Information,
                QStringLiteral("Es necesario un sistema operativo basado en tecnologia NT para deshabilitar esta "
                               "caracteristica"));
        }
        setSwitches(proteccio::unprotectSwitchesAfterNotice());
        showBackgroundScreen(false);
        swapBootLoader(false);
    }
    // As on protecting, whatever failed: the out-of-service notice covers the terminal, the clock
    // runs, the bar no longer rises.
    m_terminal.showOutOfServiceNotice(true);
    if (KioskBar *bar = m_terminal.bar()) {
        bar->placeBar(false);
        bar->startClock();
        bar->setWindowKeeper(false);
    }
    if (written) {
        switchWatches(false);
    }
    return noteOutcome(written, "unprotect");
}

Status SystemProtection::noteOutcome(const Status &outcome, const char *what)
{
    if (outcome) {
        m_unreportedFailure.reset();
    } else {
        qCCritical(lcProtection).noquote() << what << "stopped at the policies:" << outcome.error()
                                           << "- the clock runs; the operator is told at the next console opening";
        m_unreportedFailure = outcome.error();
    }
    return outcome;
}

std::optional<QString> SystemProtection::takeUnreportedFailure()
{
    return std::exchange(m_unreportedFailure, std::nullopt);
}

void SystemProtection::switchTo(bool protect, TfrmConfiguracio &console, const QString &differMessage)
{
    // The new state is kept even when the restart does not follow.
    Status stored = m_terminal.settings().writeBool(keys::settings, keys::proteccio, protect);
    if (!stored) {
        qCWarning(lcProtection) << "proteccio not stored:" << stored.error();
    }
    const Status applied = protect ? this->protect() : unprotect();
    if (!applied) {
        return;
    }
    // Differing password fields keep the console open: nothing is saved and no restart follows.
    if (console.passwordFieldsDiffer()) {
        m_terminal.consoleAsistent().show(MessageKind::Error, differMessage);
        return;
    }
    // Nothing of the watchdog is held, so there are no handles to release. A failed save is
    // logged and shown by GuardaConfiguracio; the restart applies the protection either way.
    std::ignore = console.GuardaConfiguracio();
    console.hide();
    m_terminal.restartAfterDelay();
}

} // namespace tavolin
