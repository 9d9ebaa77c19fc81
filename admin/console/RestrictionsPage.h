#pragma once

#include "admin/console/ConsolePage.h"

#include <functional>

class QPushButton;
class QTableWidget;

namespace tavolin {

class RestrictionStore;

// "Ejecución de Aplicaciones" (TabSheet1): the programs allowed to run and how many copies of
// each, which the operator adds, edits and deletes.
class RestrictionsPage final : public ConsolePage
{
    Q_OBJECT
public:
    // `databaseFolder` gives the database folder as the console's field shows it.
    RestrictionsPage(ConsoleServices &console, RestrictionStore &store, std::function<QString()> databaseFolder,
        QWidget *parent = nullptr);

    QTableWidget *DBGREstriccioAplicacions = nullptr;
    QPushButton *btnAfegir = nullptr;
    QPushButton *btnEditar = nullptr;
    QPushButton *btnTreure = nullptr;

    // Reconnects to data.mdb in the database folder and reloads the grid; "c_4" when it fails.
    void refresh() override;
    // The same without the message; false when the grid could not be loaded.
    bool reconnect();

    void btnAfegirClick();
    void btnEditarClick();
    void btnTreureClick();

private:
    bool reload();
    int selectedRow() const;

    RestrictionStore &m_store;
    std::function<QString()> m_databaseFolder;
};

// "Cerrar Ventanas" (TabSheet7): the window titles closed on sight.
class WindowTitlesPage final : public ConsolePage
{
    Q_OBJECT
public:
    WindowTitlesPage(ConsoleServices &console, RestrictionStore &store, QWidget *parent = nullptr);

    QTableWidget *DBGCaptions = nullptr;
    QPushButton *btnAfegirCaption = nullptr;
    QPushButton *btnEditarCaption = nullptr;
    QPushButton *btnEliminarCaption = nullptr;

    // Reloads the grid; "c_7" when it cannot be read.
    void refresh() override;

    void btnAfegirCaptionClick();
    void btnEditarCaptionClick();
    void btnEliminarCaptionClick();

private:
    bool reload();

    RestrictionStore &m_store;
};

} // namespace tavolin
