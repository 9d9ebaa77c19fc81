#include "menus/AfegirAplicacioAlMenu.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tavolin {

BrowseField::BrowseField(QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_line(new QLineEdit(this))
    , m_button(new QToolButton(this))
{
    m_line->setObjectName(name);
    m_line->setMinimumWidth(300);
    m_button->setObjectName(QStringLiteral("btn") + name);
    m_button->setText(QStringLiteral("…"));
    m_button->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_line, 1);
    row->addWidget(m_button);
    connect(m_line, &QLineEdit::editingFinished, this, &BrowseField::unquote);
    connect(m_button, &QToolButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getOpenFileName(window(), {}, m_line->text());
        if (!chosen.isEmpty()) {
            m_line->setText(chosen);
            unquote();
        }
    });
}

QString BrowseField::text() const
{
    return menucontent::unquoted(m_line->text());
}

void BrowseField::setText(const QString &text)
{
    m_line->setText(text);
}

void BrowseField::unquote()
{
    const QString plain = menucontent::unquoted(m_line->text());
    if (plain != m_line->text()) {
        m_line->setText(plain);
    }
}

TfrmAfegirAplicacio::TfrmAfegirAplicacio(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmAfegirAplicacio"));
    setWindowTitle(QStringLiteral("Aplicación del menú"));
    auto makeLabel = [this](const char *name, const QString &caption) {
        auto *label = new QLabel(caption, this);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    lblNomAplicacio = makeLabel("lblNomAplicacio", QStringLiteral("Nombre de la aplicación"));
    lblNomExecutable = makeLabel("lblNomExecutable", QStringLiteral("Programa"));
    lblRuta = makeLabel("lblRuta", QStringLiteral("Imagen"));
    lblInici = makeLabel("lblInici", QStringLiteral("Iniciar en"));
    txtNomAplicacio = new QLineEdit(this);
    txtNomAplicacio->setObjectName(QStringLiteral("txtNomAplicacio"));
    txtNomEjecutable = new BrowseField(this, QStringLiteral("txtNomEjecutable"));
    dirRuta = new BrowseField(this, QStringLiteral("dirRuta"));
    txtIniciarEn = new QLineEdit(this);
    txtIniciarEn->setObjectName(QStringLiteral("txtIniciarEn"));
    ckAccesDirecte = new QCheckBox(QStringLiteral("Acceso directo"), this);
    ckAccesDirecte->setObjectName(QStringLiteral("ckAccesDirecte"));
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnSortir = new QPushButton(QStringLiteral("&Salir"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));
    btnAceptar->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(lblNomAplicacio, txtNomAplicacio);
    form->addRow(lblNomExecutable, txtNomEjecutable);
    form->addRow(lblRuta, dirRuta);
    form->addRow(lblInici, txtIniciarEn);
    form->addRow(ckAccesDirecte);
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

void TfrmAfegirAplicacio::showEvent(QShowEvent *event)
{
    localise(this, formTexts(FormId::AfegirAplicacio), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    adjustSize();
    setFixedSize(sizeHint());
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

void TfrmAfegirAplicacio::setApplication(const menucontent::Application &application)
{
    txtNomAplicacio->setText(application.name);
    txtNomEjecutable->setText(application.program);
    dirRuta->setText(application.picture);
    txtIniciarEn->setText(application.folder);
    ckAccesDirecte->setChecked(application.quickAccess);
}

menucontent::Application TfrmAfegirAplicacio::application() const
{
    return {txtNomAplicacio->text(), txtNomEjecutable->text(), dirRuta->text(), txtIniciarEn->text(),
        ckAccesDirecte->isChecked()};
}

} // namespace tavolin
