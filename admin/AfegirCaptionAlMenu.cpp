/*
 * A modal dialog with a label, one text field and OK/exit buttons, used to enter a window title or
 * part of one. Each edit is folded to lower case with the cursor left where it was, and the dialog
 * is centred on the screen each time it is shown.
 */
#include "admin/AfegirCaptionAlMenu.h"

#include "admin/NovaRestriccio.h"
#include "app/WindowPolicy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavolin {

TfrmAfegirCaption::TfrmAfegirCaption(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAfegirCaption"));
    setWindowTitle(QStringLiteral("Añadir Caption"));
    setModal(true);
    lblCaption = new QLabel(QStringLiteral("Caption de la Ventana"), this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    txtCaption = new QLineEdit(this);
    txtCaption->setObjectName(QStringLiteral("txtCaption"));
    // Every letter becomes lower case as it arrives, typed or pasted.
    connect(txtCaption, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString lower = text.toLower();
        // Only a change is written back, so typing that is already lower case leaves the field
        // alone. Qt does not emit textEdited for setText, so the write below does not call this
        // handler again.
        if (lower != text) {
            // setText moves the cursor to the end; the saved position is put back so typing can go
            // on in the middle of the text.
            const int cursor = txtCaption->cursorPosition();
            txtCaption->setText(lower);
            txtCaption->setCursorPosition(cursor);
        }
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCaption);
    layout->addWidget(txtCaption);
    layout->addLayout(okAndExitButtons(this, btnAceptar, btnSortir));
    setFixedSize(360, 120);
}

void TfrmAfegirCaption::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring happens after the base class has shown the dialog, when its fixed size is in place.
    centreOnScreen(*this);
}

} // namespace tavolin
