/*
 * Lays out the mail account page: a single form of four labelled fields for the server address,
 * user name, password and sender. No handlers are attached here, so nothing on this page acts when
 * a field is left.
 */
#include "admin/console/MailPage.h"

#include "admin/console/Widgets.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace tavolin {

using namespace consolewidgets;

// The page is registered with its base under the name "TabSheet12".
MailPage::MailPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet12"), parent)
{
    // The labels' captions are fixed here, with one row per field in the order the fields are
    // created.
    auto *form = new QFormLayout(this);
    txtMailServerAddr = lineEdit(this, QStringLiteral("txtMailServerAddr"));
    txtMailUserName = lineEdit(this, QStringLiteral("txtMailUserName"));
    txtMailPassword = lineEdit(this, QStringLiteral("txtMailPassword"), true);
    txtMailRemitente = lineEdit(this, QStringLiteral("txtMailRemitente"));
    form->addRow(
        label(this, QStringLiteral("lblMailServerAddr"), QStringLiteral("Servidor de correo")), txtMailServerAddr);
    form->addRow(label(this, QStringLiteral("lblMailUserName"), QStringLiteral("Usuario")), txtMailUserName);
    form->addRow(label(this, QStringLiteral("lblMailPassword"), QStringLiteral("Contraseña")), txtMailPassword);
    form->addRow(label(this, QStringLiteral("lblMailRemitente"), QStringLiteral("Remitente")), txtMailRemitente);
}

} // namespace tavolin
