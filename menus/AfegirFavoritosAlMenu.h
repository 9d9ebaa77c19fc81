#pragma once

#include "menus/MenuContent.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

class BrowseField;
class Terminal;

// Adds or edits one favourite page: its name, address and button picture.
class TfrmAfegirFavoritos : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAfegirFavoritos(Terminal &terminal, QWidget *parent = nullptr);

    QLabel *lblNomFavorito = nullptr;
    QLabel *lblDireccioFavorito = nullptr;
    QLabel *lblRutaImatge = nullptr;
    QLineEdit *txtNomFavorito = nullptr;
    QLineEdit *txtDireccioFavorito = nullptr;
    BrowseField *dirRuta = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

    void setFavourite(const menucontent::Favourite &favourite);
    menucontent::Favourite favourite() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Terminal &m_terminal;
};

} // namespace tavolin
