/*
 * Builds the FTP page: two check boxes over a form of account and company fields, with the tax
 * number split into a number field and a letter field. Either box being checked enables all the
 * fields. Leaving any of the three account fields saves every console setting. The page also owns
 * a CounterUploader built from two callbacks: one returns the platform's FTP client, the other
 * prepares an upload from the web-counters box, the tax number, the settings, the computer name,
 * the clock and the regional settings. Its timer is started here, during construction.
 */
#include "admin/console/FtpPage.h"

#include "admin/InputFilters.h"
#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "net/PujaContadors.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace tavolin {

using namespace consolewidgets;

FtpPage::FtpPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet8"), parent)
{
    auto *form = new QFormLayout(this);
    ckGuardaSesionsFTP =
        checkBox(this, QStringLiteral("ckGuardaSesionsFTP"), QStringLiteral("Guardar sesiones en el servidor FTP"));
    ckConsultaContadors =
        checkBox(this, QStringLiteral("ckConsultaContadors"), QStringLiteral("Consulta de contadores por Web"));
    txtServidorFTP = lineEdit(this, QStringLiteral("txtServidorFTP"));
    txtUsuariFTP = lineEdit(this, QStringLiteral("txtUsuariFTP"));
    txtContrasenyaFTP = lineEdit(this, QStringLiteral("txtContrasenyaFTP"), true);
    txtNomEmpresa = lineEdit(this, QStringLiteral("txtNomEmpresa"));
    txtDireccioEmpresa = lineEdit(this, QStringLiteral("txtDireccioEmpresa"));
    txtPoblacioEmpresa = lineEdit(this, QStringLiteral("txtPoblacioEmpresa"));
    txtTelefonEmpresa = lineEdit(this, QStringLiteral("txtTelefonEmpresa"));
    txtNIFEmpresa = lineEdit(this, QStringLiteral("txtNIFEmpresa"));
    txtNIFLletra = lineEdit(this, QStringLiteral("txtNIFLletra"));
    installTaxNumberFilters(txtNIFEmpresa, txtNIFLletra);

    form->addRow(QString(), ckGuardaSesionsFTP);
    form->addRow(QString(), ckConsultaContadors);
    form->addRow(label(this, QStringLiteral("lblServidorFTP"), QStringLiteral("Servidor FTP")), txtServidorFTP);
    form->addRow(label(this, QStringLiteral("lblUsuariFTP"), QStringLiteral("Usuario FTP")), txtUsuariFTP);
    form->addRow(label(this, QStringLiteral("lblContrasenyaFTP"), QStringLiteral("Contraseña FTP")), txtContrasenyaFTP);
    form->addRow(label(this, QStringLiteral("lblNomEmpresa"), QStringLiteral("Empresa")), txtNomEmpresa);
    form->addRow(label(this, QStringLiteral("lblDireccioEmpresa"), QStringLiteral("Dirección")), txtDireccioEmpresa);
    form->addRow(label(this, QStringLiteral("lblPoblacioEmpresa"), QStringLiteral("Población")), txtPoblacioEmpresa);
    form->addRow(label(this, QStringLiteral("lblTelefonEmpresa"), QStringLiteral("Teléfono")), txtTelefonEmpresa);
    // The number field stretches, and the letter field beside it is capped at 40 pixels.
    auto *nif = new QHBoxLayout;
    nif->addWidget(txtNIFEmpresa, 1);
    nif->addWidget(txtNIFLletra);
    txtNIFLletra->setMaximumWidth(40);
    form->addRow(label(this, QStringLiteral("lblNIFEmpresa"), QStringLiteral("NIF")), nif);

    // Only the three account fields trigger a save on leaving; the company fields do not.
    for (QLineEdit *account : {txtServidorFTP, txtUsuariFTP, txtContrasenyaFTP}) {
        m_console.onLeave(account, [this] {
            txtFtpExit();
        });
    }
    // Toggled rather than clicked: loading the settings moves the boxes too.
    connect(ckGuardaSesionsFTP, &QCheckBox::toggled, this, &FtpPage::ckFtpClick);
    connect(ckConsultaContadors, &QCheckBox::toggled, this, &FtpPage::ckFtpClick);
    // Run once here, so the fields' enabled state matches the boxes before any toggle happens.
    ckFtpClick();

    // The terminal is asked only when the timer fires, once the console exists.
    m_counterUpload = new CounterUploader(
        [this]() {
            // The FTP client is fetched afresh on each call rather than held by the page.
            return terminal().platform().ftp.get();
        },
        [this]() -> std::optional<CounterUpload> {
            Platform &platform = terminal().platform();
            // Without a system or a clock there is no computer name or time to put in the upload,
            // so no upload is prepared.
            if (!platform.system || !platform.clock) {
                return std::nullopt;
            }
            return prepareCounterUpload(ckConsultaContadors->isChecked(), txtNIFLletra->text(), txtNIFEmpresa->text(),
                terminal().settings(), platform.system->computerName(), platform.clock->now(),
                terminal().controllerFolder(), terminal().regional());
        },
        this);
    // The timer is started at construction, so uploads are tied to the page's lifetime, not to
    // shown() or closed().
    m_counterUpload->TmPujaContadors->start();
}

void FtpPage::ckFtpClick()
{
    const bool on = ckGuardaSesionsFTP->isChecked() || ckConsultaContadors->isChecked();
    for (QLineEdit *field : {txtServidorFTP, txtUsuariFTP, txtContrasenyaFTP, txtNomEmpresa, txtDireccioEmpresa,
             txtPoblacioEmpresa, txtTelefonEmpresa, txtNIFEmpresa, txtNIFLletra}) {
        field->setEnabled(on);
    }
}

// Leaving an account field saves every settings field of the console, not only the FTP ones.
void FtpPage::txtFtpExit()
{
    // A failed save is logged where it fails.
    std::ignore = m_console.saveSettings();
}

} // namespace tavolin
