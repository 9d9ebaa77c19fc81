#pragma once

#include "admin/console/ConsolePage.h"
#include "data/Database.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavolin {

// The connection the menu pages share the way of opening: data.mdb in the folder the
// database path field shows, opened again when that folder changes.
class MenuPageDatabase
{
public:
    // Null when data.mdb cannot be opened there.
    Database *open(Terminal &terminal);

private:
    Database m_db;
};

// "Configuración Menú Aplicaciones" (TabSheet2): the applications of the applications menu,
// added, edited and removed through TfrmAfegirAplicacio.
class ApplicationsMenuPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit ApplicationsMenuPage(ConsoleServices &console, QWidget *parent = nullptr);

    QTableWidget *DBGMenuAplicacions = nullptr;
    QPushButton *btnAfegirAplicacions = nullptr;
    QPushButton *btnEditarAplicacions = nullptr;
    QPushButton *btnEliminaAplicacions = nullptr;

    // The grid afresh ("c_6" when it cannot be read); quietly when the console loads.
    void refresh() override;
    void loaded() override { reload(); }

    void btnAfegirAplicacionsClick();
    void btnEditarAplicacionsClick();
    void btnEliminaAplicacionsClick();

private:
    bool reload();
    QString currentName() const;
    MenuPageDatabase m_db;
};

// "Configuración Menú Favoritos" (TabSheet3): the favourite pages, through TfrmAfegirFavoritos.
class FavouritesMenuPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit FavouritesMenuPage(ConsoleServices &console, QWidget *parent = nullptr);

    QTableWidget *DBGMenuFavoritos = nullptr;
    QPushButton *btnAfegirFavoritos = nullptr;
    QPushButton *btnEditarFavoritos = nullptr;
    QPushButton *btnEliminarFavoritos = nullptr;

    // The grid afresh ("c_7" when it cannot be read); quietly when the console loads.
    void refresh() override;
    void loaded() override { reload(); }

    void btnAfegirFavoritosClick();
    void btnEditarFavoritosClick();
    void btnEliminarFavoritosClick();

private:
    bool reload();
    QString currentName() const;
    MenuPageDatabase m_db;
};

// "Configuración Botones 1" (TabSheet11): the five group captions of the background menu in
// the language the list shows; leaving a field saves it.
class LinkGroupsPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit LinkGroupsPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLabel *lblIdiomaGrups = nullptr;
    QComboBox *cbIdiomaGrup = nullptr;
    std::array<QLineEdit *, 5> txtGrup{}; // txtGrup1 .. txtGrup5

    // The captions of the language the list shows.
    void refresh() override;
    void saveGroup(int group); // 1 to 5

private:
    MenuPageDatabase m_db;
};

// "Configuración Botones 2" (TabSheet10): the four link buttons of a group and language; leaving
// a text or an address field saves both of that button.
class LinkButtonsPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit LinkButtonsPage(ConsoleServices &console, QWidget *parent = nullptr);

    QComboBox *cbIdioma = nullptr;
    QComboBox *cbGrup = nullptr;
    std::array<QLineEdit *, 4> txtBoto{}; // txtBoto1 .. txtBoto4
    std::array<QLineEdit *, 4> txtLink{}; // txtLink1 .. txtLink4

    // The links of the group and language the lists show.
    void refresh() override;
    void saveButton(int num); // 1 to 4

private:
    MenuPageDatabase m_db;
};

} // namespace tavolin
