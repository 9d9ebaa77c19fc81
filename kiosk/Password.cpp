#include "kiosk/Password.h"

#include "app/WindowPolicy.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace tavolin {

TPasswordDlg::TPasswordDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setModal(true);
    setFixedSize(233, 93);
    setStyleSheet(QStringLiteral("QDialog#PasswordDlg { background: #f4f4f4; border: 1px solid #606060; }"));
    auto *grid = new QGridLayout(this);
    lblPassword = new QLabel(QStringLiteral("Password"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    // An asterisk for every character, whatever the style's own mark.
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(lblPassword, 0, 0, 1, 2);
    grid->addWidget(txtPassword, 1, 0, 1, 2);
    grid->addWidget(OKBtn, 2, 0);
    grid->addWidget(CancelBtn, 2, 1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    txtPassword->clear();
    centreOnScreen(*this);
    QDialog::showEvent(event);
    txtPassword->setFocus();
}

} // namespace tavolin
