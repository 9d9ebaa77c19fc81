#pragma once

#include "admin/console/ConsolePage.h"

#include <memory>

class QPushButton;
class QTableWidget;
class QTimer;

namespace tavolin {

class LocalSessionStore;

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

    // The sessions grid afresh, or the FTP buttons; "c_5" when the store cannot be read.
    void refresh() override;
    void localise(const LocalisedTexts &texts) override;

    void btnEditarUsuarisClick();
    void btnEliminaUsuarisClick();
    void TmConectaBDSesionsTimer();

private:
    bool reload();
    QString currentUser() const;

    std::unique_ptr<LocalSessionStore> m_store;
    QString m_never;
};

} // namespace tavolin
