#pragma once

#include "admin/console/ConsolePage.h"

#include <memory>
#include <thread>

class QPushButton;
class QTableWidget;
class QTimer;

namespace tavolin {

class FtpSessionStore;
class LocalSessionStore;
class SessionStore;

// "Administración de Sesiones" (TabSheet6): the saved sessions of the local store, which the
// operator edits or deletes, or in FTP mode the buttons of the shared list; and the console's
// timer that reaches the store (TmConectaBDSesions).
class SessionsPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit SessionsPage(ConsoleServices &console, QWidget *parent = nullptr);
    ~SessionsPage() override;

    QTableWidget *DBGAdministraSesion = nullptr;
    QPushButton *btnEditarUsuaris = nullptr;
    QPushButton *btnEliminaUsuaris = nullptr;
    // The shared list's buttons (FTP mode); the FTP store connects them.
    QPushButton *btnSubirArchivo = nullptr;
    QPushButton *btnEditarArchivo = nullptr;
    // Every ten seconds from the console's creation until the store is found.
    QTimer *TmConectaBDSesions = nullptr;
    // Once, ten seconds after the console's creation: the purge of the FTP list, then the
    // counter upload.
    QTimer *TmEsborraSesions = nullptr;

    // The sessions grid afresh, or the FTP buttons; "c_5" when the store cannot be read.
    void refresh() override;
    void localise(const LocalisedTexts &texts) override;

    void btnEditarUsuarisClick();
    void btnEliminaUsuarisClick();
    void TmConectaBDSesionsTimer();
    // The purge runs on a worker thread, so a slow or silent server never holds the clock.
    void TmEsborraSesionsTimer();
    bool purgeRunning() const { return m_purgeRunning; }
    // The shared list's hand edit: the list is fetched into the local copy and opened in the
    // editor; the upload puts it back only over the list it was fetched from.
    void btnEditarArchivoClick();
    void btnSubirArchivoClick();

private:
    bool reload();
    void purgeFinished();
    // Shows what the operator must know of a list operation; true when it went through.
    bool listOutcome(int error);
    QString currentUser() const;

    std::unique_ptr<SessionStore> m_store;
    std::unique_ptr<FtpSessionStore> m_listStore; // the hand edit's, from fetch to upload
    std::shared_ptr<FtpSessionStore> m_purgeStore;
    std::thread m_purge;
    bool m_purgeRunning = false;
    QString m_never;
};

} // namespace tavolin
