#include "admin/NovaRestriccio.h"

#include "app/WindowPolicy.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolin {

namespace {

// A fixed dialog without border icons, as the console's other dialogs.
constexpr Qt::WindowFlags DialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QLineEdit *field(QWidget *parent, const char *name)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QLatin1String(name));
    return f;
}

} // namespace

// The two buttons of the console's small dialogs: "&Aceptar" closes with OK, "&Salir" with Cancel.
QHBoxLayout *okAndExitButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&exit)
{
    ok = new QPushButton(QStringLiteral("&Aceptar"), dialog);
    ok->setObjectName(QStringLiteral("btnAceptar"));
    ok->setDefault(true);
    exit = new QPushButton(QStringLiteral("&Salir"), dialog);
    exit->setObjectName(QStringLiteral("btnSortir"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    return buttons;
}

TfrmNovaRestriccio::TfrmNovaRestriccio(QWidget *parent)
    : QDialog(parent, DialogFlags)
{
    setObjectName(QStringLiteral("frmNovaRestriccio"));
    setWindowTitle(QStringLiteral("Añadir Restricción"));
    setModal(true);
    lblNomAplicacio = label(this, "lblNomAplicacio", QStringLiteral("Nombre del Ejecutable de la Aplicación"));
    txtNomAplicacio = field(this, "txtNomAplicacio");
    lblMaxExecucions = label(this, "lblMaxExecucions", QStringLiteral("Nº maximo de ejecuciones simultaneas"));
    txtNumExecucions = field(this, "txtNumExecucions");
    txtNumExecucions->setMaximumWidth(60);

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblNomAplicacio, 0, 0, 1, 2);
    grid->addWidget(txtNomAplicacio, 1, 0, 1, 2);
    grid->addWidget(lblMaxExecucions, 2, 0);
    grid->addWidget(txtNumExecucions, 2, 1);
    grid->addLayout(okAndExitButtons(this, btnAceptar, btnSortir), 3, 0, 1, 2);
    setFixedSize(360, 150);
}

void TfrmNovaRestriccio::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(*this);
}

} // namespace tavolin
