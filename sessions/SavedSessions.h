#pragma once

#include "sessions/PendingSession.h"
#include "sessions/SessionStore.h"

#include <QDate>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;

namespace tavolin {

class Asistent;
class FtpSessionStore;
class KioskSession;
class Terminal;
class TfrmMenu;

// The saved sessions of one terminal: opens the save and recover dialogs from the start menu,
// closes them when the session ends, chooses the store by the setting "ckGuardaSesionsFTP" and
// settles an operation that a stopped terminal left pending.
class SavedSessions
{
public:
    SavedSessions(Terminal &terminal, std::unique_ptr<KioskSession> kiosk);
    ~SavedSessions();
    SavedSessions(const SavedSessions &) = delete;
    SavedSessions &operator=(const SavedSessions &) = delete;

    // Plugs the dialogs into the start menu.
    void attach(TfrmMenu &menu);

    void openSaveDialog();
    void openRecoverDialog();
    bool dialogShowing() const;
    // The session end: an open dialog closes once the handler it may be running has returned.
    void closeDialogs();

    // The store for FTP mode: by default the fleet's list on the FTP server of the settings.
    using StoreFactory = std::function<std::unique_ptr<SessionStore>()>;
    void setFtpStoreFactory(StoreFactory factory) { m_ftpStoreFactory = std::move(factory); }

    // What the dialogs use.
    Terminal &terminal() { return m_terminal; }
    Asistent &asistent();
    KioskSession &kiosk() { return *m_kiosk; }
    bool ftpMode() const;
    // The saved-sessions folder, ending in '/'.
    QString sessionsFolder() const;
    // The validity of a saved session in days, as the console holds it ("dies").
    QString validityText() const;
    QDate today() const;
    // The store of the mode: the database of the platform file when it names one ([sessions]
    // database), else the server's list (FTP mode) or the local store.
    std::unique_ptr<SessionStore> createStore(bool ftp) const;
    // The PostgreSQL connection string of the platform file; empty: no database.
    QString databaseConnection() const;
    bool databaseMode() const { return !databaseConnection().isEmpty(); }
    // The fleet's list on the FTP server of the settings; nullptr without an FTP engine.
    std::unique_ptr<FtpSessionStore> createListStore() const;
    PendingSessionFile pendingFile() const;

    // Settles an operation left pending by a stopped terminal (before the clock first starts,
    // and again when the store becomes reachable).
    PendingOutcome settlePending();

private:
    Terminal &m_terminal;
    std::unique_ptr<KioskSession> m_kiosk;
    StoreFactory m_ftpStoreFactory;
    QPointer<QDialog> m_open;
};

} // namespace tavolin
