/*
 * Builds a modal dialog in which the operator sees a user name, which cannot be edited, types a
 * remaining time into a masked field and picks an expiry date. The caller fills it with
 * setSession(), runs it, and after Accept reads remainingMsecs() and expiry() back. Times pass
 * through sessions::parseSavedTime and formatSavedTime in both directions, so the field shows the
 * same form the FTP store writes in update(). Accept and Exit map straight to accept() and
 * reject(), and the dialog centres itself each time it is shown.
 */
#include "sessions/EditarUsuaris.h"

#include "app/WindowPolicy.h"
#include "data/Storage.h"
#include "sessions/SessionRules.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavolin {

namespace {

// One to three places for the hours, so that a saved time of a day or more can be read and
// typed; minutes and seconds take two each.
const QString TimeMask = QStringLiteral("900:99:99;_");

} // namespace

TfrmEditarUsuaris::TfrmEditarUsuaris(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEditarUsuaris"));
    setWindowTitle(QStringLiteral("Editar"));
    setModal(true);
    // Each label is parented to the dialog, which deletes it with itself, and gets the given
    // object name.
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblNomUsuari = label("lblNomUsuari", QStringLiteral("Usuario"));
    txtNomUsuari = new QLineEdit(this);
    txtNomUsuari->setObjectName(QStringLiteral("txtNomUsuari"));
    txtNomUsuari->setReadOnly(true);
    lblTempsRestant = label("lblTempsRestant", QStringLiteral("Tiempo"));
    txtTempsRestant = new QLineEdit(this);
    txtTempsRestant->setObjectName(QStringLiteral("txtTempsRestant"));
    // The mask keeps every typed character in a digit slot between the colons, so the text always
    // has the shape parseSavedTime reads.
    txtTempsRestant->setInputMask(TimeMask);
    lblDataMax = label("lblDataMax", QStringLiteral("Fecha"));
    CaldataCaducA = new QDateEdit(storage::neverExpires(), this);
    CaldataCaducA->setObjectName(QStringLiteral("CaldataCaducA"));
    CaldataCaducA->setCalendarPopup(true);
    CaldataCaducA->setMinimumDate(storage::neverExpires());
    CaldataCaducA->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    // As the default button, Accept also answers the Enter key.
    btnAceptar->setDefault(true);
    btnSortir = new QPushButton(QStringLiteral("&Salir"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblNomUsuari, 0, 0);
    grid->addWidget(txtNomUsuari, 0, 1);
    grid->addWidget(lblTempsRestant, 1, 0);
    grid->addWidget(txtTempsRestant, 1, 1);
    grid->addWidget(lblDataMax, 2, 0);
    grid->addWidget(CaldataCaducA, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnSortir);
    // The button row spans both columns, and the stretch pushes the two buttons to the right edge.
    grid->addLayout(buttons, 3, 0, 1, 2);
    connect(btnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSortir, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditarUsuaris::setSession(const QString &user, const QString &remaining, const QDate &expiry)
{
    txtNomUsuari->setText(user);
    // The saved text is parsed and written out again in the canonical form; text that does not
    // parse leaves the field empty rather than forcing it through the mask.
    const std::optional<qint64> msecs = sessions::parseSavedTime(remaining);
    txtTempsRestant->setText(msecs ? sessions::formatSavedTime(*msecs) : QString());
    // On a later call with an invalid date, the date of the earlier call stays in the picker.
    if (expiry.isValid()) {
        CaldataCaducA->setDate(expiry);
    }
}

std::optional<qint64> TfrmEditarUsuaris::remainingMsecs() const
{
    return sessions::parseSavedTime(txtTempsRestant->text());
}

QDate TfrmEditarUsuaris::expiry() const
{
    return CaldataCaducA->date();
}

void TfrmEditarUsuaris::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred after the base show, on every show.
    centreOnScreen(*this);
}

} // namespace tavolin
