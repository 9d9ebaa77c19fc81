#include "sessions/SavedSessions.h"

#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"
#include "sessions/GuardarSesion.h"
#include "sessions/KioskSession.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/RecuperarSesion.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSavedSessions, "tavolin.sessions")

namespace tavolin {

namespace {

// The kiosk bar as the session dialogs see it.
class BarKioskSession final : public KioskSession
{
public:
    explicit BarKioskSession(Terminal &terminal)
        : m_terminal(terminal)
    { }

    void stopClock() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->stopClock();
        }
    }
    void startClock() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->startClock();
        }
    }
    bool clockRunning() const override
    {
        TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
        return bar && bar->TmHora->isActive();
    }
    qint64 remainingMsecs() const override
    {
        TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
        return bar ? bar->remainingTime() : 0;
    }
    void setRemaining(qint64 msecs) override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->setRemainingTime(msecs);
            m_terminal.settings().writeTime(keys::settings, keys::tempsRestant, bar->remainingTime());
        }
    }
    void addRemaining(qint64 msecs) override { setRemaining(remainingMsecs() + msecs); }
    QString persistedRemaining() const override
    {
        return m_terminal.settings().readString(keys::settings, keys::tempsRestant);
    }
    void setSessionOpen(bool open) override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->SesioOberta = open ? -1 : 0;
        }
    }
    void controlaMenus() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->ControlaMenus();
        }
    }
    void endSession() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->TancaSesio();
        }
    }
    void countSessions(int savedDelta, int connectionsDelta) override
    {
        IniFile settings = m_terminal.settings();
        if (savedDelta != 0) {
            settings.writeInteger(keys::settings, keys::contasesionsobertes,
                settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + savedDelta);
        }
        if (connectionsDelta != 0) {
            settings.writeInteger(keys::settings, keys::contaconexions,
                settings.readInteger(keys::settings, keys::contaconexions, 0) + connectionsDelta);
        }
    }
    QString workingFolder() const override
    {
        TfrmConfiguracio *console = m_terminal.configuracio();
        return console ? console->documentsFolder() : m_terminal.platform().config.documentsFolder();
    }

private:
    Terminal &m_terminal;
};

// A folder text as the stores want it: ending in '/', or empty when none is set.
QString folderText(QString folder)
{
    folder = folder.trimmed();
    if (folder.isEmpty() || folder == QLatin1String("/")) {
        return {};
    }
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

SavedSessions::SavedSessions(Terminal &terminal)
    : m_terminal(terminal)
    , m_kiosk(std::make_unique<BarKioskSession>(terminal))
{ }

SavedSessions::~SavedSessions() = default;

void SavedSessions::setKiosk(std::unique_ptr<KioskSession> kiosk)
{
    m_kiosk = std::move(kiosk);
}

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
    return m_open && m_open->isVisible();
}

void SavedSessions::closeDialogs()
{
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
    if (TfrmConfiguracio *console = m_terminal.configuracio()) {
        return folderText(console->dirSesionsGuardades->text());
    }
    if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
        return folderText(bar->DirSesionsGuardades);
    }
    return folderText(m_terminal.settings().readString(keys::settings, keys::dirsesionsguardades));
}

QString SavedSessions::validityText() const
{
    if (TfrmConfiguracio *console = m_terminal.configuracio()) {
        return console->txtValitMaxim->text();
    }
    return m_terminal.settings().readString(keys::settings, keys::dies, QStringLiteral("0"));
}

QDate SavedSessions::today() const
{
    return m_terminal.platform().clock->today();
}

std::unique_ptr<SessionStore> SavedSessions::createStore(bool ftp) const
{
    if (ftp) {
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
    if (pending->ftp) {
        store = createStore(true);
    } else if (!pending->sessionsFolder.isEmpty()) {
        store = std::make_unique<LocalSessionStore>(pending->sessionsFolder);
    }
    const PendingOutcome outcome = settlePendingSession(file, store.get(), *m_kiosk);
    if (outcome == PendingOutcome::Settled) {
        m_kiosk->controlaMenus();
    }
    return outcome;
}

} // namespace tavolin
