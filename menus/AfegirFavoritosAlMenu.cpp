#include "menus/AfegirFavoritosAlMenu.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "menus/AfegirAplicacioAlMenu.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavolin {

TfrmAfegirFavoritos::TfrmAfegirFavoritos(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmAfegirFavoritos"));
    setWindowTitle(QStringLiteral("Favorito"));
    auto makeLabel = [this](const char *name, const QString &caption) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    lblNomFavorito = makeLabel("lblNomFavorito", QStringLiteral("Nombre"));
    lblDireccioFavorito = makeLabel("lblDireccioFavorito", QStringLiteral("Dirección"));
    lblRutaImatge = makeLabel("lblRutaImatge", QStringLiteral("Imagen"));
    txtNomFavorito = new QLineEdit(this);
    txtNomFavorito->setObjectName(QStringLiteral("txtNomFavorito"));
    txtDireccioFavorito = new QLineEdit(this);
    txtDireccioFavorito->setObjectName(QStringLiteral("txtDireccioFavorito"));
    txtDireccioFavorito->setMinimumWidth(300);
    dirRuta = new BrowseField(this, QStringLiteral("dirRuta"));
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnSortir = new QPushButton(QStringLiteral("&Salir"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));
    btnAceptar->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(lblNomFavorito, txtNomFavorito);
    form->addRow(lblDireccioFavorito, txtDireccioFavorito);
    form->addRow(lblRutaImatge, dirRuta);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnSortir);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSortir, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAfegirFavoritos::showEvent(QShowEvent *event)
{
    localise(this, formTexts(FormId::AfegirFavoritos), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    adjustSize();
    setFixedSize(sizeHint());
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

void TfrmAfegirFavoritos::setFavourite(const menucontent::Favourite &favourite)
{
    txtNomFavorito->setText(favourite.name);
    txtDireccioFavorito->setText(favourite.address);
    dirRuta->setText(favourite.picture);
}

menucontent::Favourite TfrmAfegirFavoritos::favourite() const
{
    return {txtNomFavorito->text(), txtDireccioFavorito->text(), dirRuta->text()};
}

} // namespace tavolin
