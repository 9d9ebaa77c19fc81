#include "admin/console/VersionPage.h"

#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tavolin {

using namespace consolewidgets;

VersionPage::VersionPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet9"), parent)
{
    auto *form = new QFormLayout(this);
    txtVersioActual = lineEdit(this, QStringLiteral("txtVersioActual"));
    txtVersioActual->setReadOnly(true);
    txtVersioActual->setMaximumWidth(120);
    btnDescarga = new QPushButton(QStringLiteral("Actualización Manual"), this);
    btnDescarga->setObjectName(QStringLiteral("btnDescarga"));
    form->addRow(label(this, QStringLiteral("lblVersionActual"), QStringLiteral("Versión actual")), txtVersioActual);
    auto *update = new QHBoxLayout;
    update->addWidget(btnDescarga);
    update->addStretch(1);
    form->addRow(QString(), update);
}

void VersionPage::refresh()
{
    txtVersioActual->setText(terminal().configFtp().readString(keys::settings, keys::verpc, QStringLiteral("1")));
}

} // namespace tavolin
