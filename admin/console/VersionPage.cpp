/*
 * Shows the installed version, read-only, from the verpc key of the FTP settings, and offers a
 * manual update. The button writes "1" to verftp in the version file and to verpc in the FTP
 * settings, then starts the updater hidden in its own folder.
 */
#include "admin/console/VersionPage.h"

#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcVersionPage, "tavolin.console.version")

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
    connect(btnDescarga, &QPushButton::clicked, this, &VersionPage::btnDescargaClick);
}

void VersionPage::refresh()
{
    // Read again on every refresh, with "1" when the key is missing.
    txtVersioActual->setText(terminal().configFtp().readString(keys::settings, keys::verpc, QStringLiteral("1")));
}

} // namespace tavolin

namespace tavolin {

void VersionPage::btnDescargaClick()
{
    btnDescarga->setEnabled(false);
    const QString one = QStringLiteral("1");
    IniFile offered = terminal().verIni();
    IniFile installed = terminal().configFtp();
    // Both writes are attempted whatever happens to the other. A failed write is only logged, and
    // the updater starts anyway.
    const Status written[] = {
        offered.writeString(keys::settings, keys::verftp, one),
        installed.writeString(keys::settings, keys::verpc, one),
    };
    for (const Status &status : written) {
        if (!status) {
            qCWarning(lcVersionPage).noquote() << "manual update:" << status.error();
        }
    }
    const QString updater = terminal().path(QStringLiteral("ftp/fetchvane"));
    const Status started =
        terminal().platform().shell->start(updater, {}, QFileInfo(updater).absolutePath(), WindowMode::Hidden);
    if (!started) {
        qCWarning(lcVersionPage).noquote() << "the updater did not start:" << started.error();
    }
}

} // namespace tavolin
