/*
 * Holds one terminal's kiosk session and opens at most one session dialog at a time, tracked
 * through a guarded pointer that the session end uses to close it. The store is chosen in a fixed
 * order: the PostgreSQL database when the platform file names one, else the FTP list through a
 * replaceable factory, else the local folder. Settings are read fresh on each call, from the
 * console when there is one and otherwise from the terminal's settings file. settlePending
 * rebuilds the store that a pending record names and lets settlePendingSession decide its fate.
 */
#include "sessions/SavedSessions.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Menu.h"
#include "platform/Platform.h"
#include "platform/linux/PgSessionStore.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/GuardarSesion.h"
#include "sessions/KioskSession.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/RecuperarSesion.h"
#include "sessions/UsuarisList.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSavedSessions, "tavolin.sessions")

namespace tavolin {

namespace {

// A folder text as the stores want it: ending in '/', or empty when none is set.
QString folderText(QString folder)
{
    // For example, " /data/ses " gives "/data/ses/", and a lone "/" counts as no folder.
    folder = folder.trimmed();
    if (folder.isEmpty() || folder == QLatin1String("/")) {
        return {};
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

SavedSessions::SavedSessions(Terminal &terminal, std::unique_ptr<KioskSession> kiosk)
    : m_terminal(terminal)
    , m_kiosk(std::move(kiosk))
{
    // By default FTP mode uses the server's list built from the current settings;
    // setFtpStoreFactory can put another source in its place.
    m_ftpStoreFactory = [this]() {
        return createListStore();
    };
}

std::unique_ptr<FtpSessionStore> SavedSessions::createListStore() const
{
    Platform &platform = m_terminal.platform();
    // Without an FTP engine there is no store. The dialogs and settlePendingSession treat a
    // missing store as unreachable.
    if (!platform.ftp) {
        return nullptr;
    }
    const IniFile settings = m_terminal.settings();
    FtpSessionStore::Settings store;
    store.account.server = settings.readString(keys::settings, keys::txtServidorFTP);
    store.account.user = settings.readString(keys::settings, keys::txtUsuariFTP);
    store.account.password = settings.readString(keys::settings, keys::txtContrasenyaFTP);
    store.taxLetter = settings.readString(keys::settings, keys::nifLletra);
    store.taxDigits = settings.readString(keys::settings, keys::nifEmpresa);
    store.localCopy = m_terminal.path(usuaris::FileName);
    // The owner recorded with the list is this computer's name, or empty when the platform has no
    // system service.
    store.owner = platform.system ? platform.system->computerName() : QString();
    store.regional = m_terminal.regional();
    return std::make_unique<FtpSessionStore>(*platform.ftp, std::move(store));
}

SavedSessions::~SavedSessions() = default;

void SavedSessions::attach(TfrmMenu &menu)
{
    menu.hooks.openSaveDialog = [this]() {
        openSaveDialog();
    };
    menu.hooks.openRecoverDialog = [this]() {
        openRecoverDialog();
    };
    menu.hooks.dialogShowing = [this]() {
        return dialogShowing();
    };
}

void SavedSessions::openSaveDialog()
{
    // A second request while a dialog is open is ignored. The dialog lives on this stack frame;
    // exec() runs its modal loop, and m_open is cleared once it returns.
    if (m_open) {
        return;
    }
    TfrmGuardarSesion_ dialog(*this);
    m_open = &dialog;
    dialog.exec();
    m_open = nullptr;
}

void SavedSessions::openRecoverDialog()
{
    if (m_open) {
        return;
    }
    TfrmRecuperarSesion dialog(*this);
    m_open = &dialog;
    dialog.exec();
    m_open = nullptr;
}

bool SavedSessions::dialogShowing() const
{
    // m_open is a QPointer, so it becomes null by itself if the dialog is destroyed.
    return m_open && m_open->isVisible();
}

void SavedSessions::closeDialogs()
{
    // The cast gives null when no dialog is open, and then nothing happens.
    if (auto *dialog = qobject_cast<SessionDialog *>(m_open.data())) {
        dialog->closeForSessionEnd();
    }
}

Asistent &SavedSessions::asistent()
{
    return m_terminal.asistent();
}

bool SavedSessions::ftpMode() const
{
    return m_terminal.settings().readBool(keys::settings, keys::ckGuardaSesionsFTP, false);
}

QString SavedSessions::sessionsFolder() const
{
    // A console's settings take precedence over the terminal's settings file.
    if (const ConsoleSettings *console = m_terminal.console()) {
        return folderText(console->sessionsFolder());
    }
    return folderText(m_terminal.settings().readString(keys::settings, keys::dirsesionsguardades));
}

QString SavedSessions::validityText() const
{
    if (const ConsoleSettings *console = m_terminal.console()) {
        return console->sessionValidity();
    }
    // With no entry in the settings file the validity text is "0".
    return m_terminal.settings().readString(keys::settings, keys::dies, QStringLiteral("0"));
}

QDate SavedSessions::today() const
{
    return m_terminal.platform().clock->today();
}

QString SavedSessions::databaseConnection() const
{
    return IniFile(m_terminal.platform().config.filePath())
        .readString(QStringLiteral("sessions"), QStringLiteral("database"))
        .trimmed();
}

std::unique_ptr<SessionStore> SavedSessions::createStore(bool ftp) const
{
    // A database named in the platform file takes precedence over the FTP flag, so `ftp` only
    // matters without one.
    if (const QString database = databaseConnection(); !database.isEmpty()) {
        const IniFile platform(m_terminal.platform().config.filePath());
        PgSessionStore::Settings settings;
        settings.connection = database;
        // The password lives in a libpq password file readable by the kiosk user alone.
        const QString passFile = platform.readString(QStringLiteral("sessions"), QStringLiteral("passfile")).trimmed();
        // A relative password-file path is resolved against the terminal's folder; an empty one
        // stays empty.
        settings.passFile = passFile.isEmpty() || QDir::isAbsolutePath(passFile) ? passFile : m_terminal.path(passFile);
        settings.sessionsFolder = sessionsFolder();
        settings.timeoutSecs = platform.readInteger(QStringLiteral("sessions"), QStringLiteral("timeout"), 5);
        return std::make_unique<PgSessionStore>(settings);
    }
    if (ftp) {
        // An empty factory gives no store, which callers treat as unreachable.
        return m_ftpStoreFactory ? m_ftpStoreFactory() : nullptr;
    }
    return std::make_unique<LocalSessionStore>(sessionsFolder());
}

PendingSessionFile SavedSessions::pendingFile() const
{
    return PendingSessionFile(m_terminal.path(PendingSessionFile::fileName()));
}

PendingOutcome SavedSessions::settlePending()
{
    PendingSessionFile file = pendingFile();
    const std::optional<PendingSession> pending = file.read();
    if (!pending) {
        return PendingOutcome::None;
    }
    std::unique_ptr<SessionStore> store;
    // In database mode the database store is used whatever the record says. A local record uses
    // the folder it was saved with, not the current setting. A local record with no folder leaves
    // the store null, so settlePendingSession treats it as unreachable.
    if (databaseMode()) {
        store = createStore(false);
    } else if (pending->ftp) {
        store = createStore(true);
    } else if (!pending->sessionsFolder.isEmpty()) {
        store = std::make_unique<LocalSessionStore>(pending->sessionsFolder);
    }
    const PendingOutcome outcome = settlePendingSession(file, store.get(), *m_kiosk);
    // Once the credit is settled the menus are brought up to date with it.
    if (outcome == PendingOutcome::Settled) {
        m_kiosk->controlaMenus();
    }
    return outcome;
}

} // namespace tavolin
