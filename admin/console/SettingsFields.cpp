/*
 * Registers every console setting with a SettingsTable by binding a section and key to the control
 * that shows it on one of the pages, along with its fallback. Because load and save both walk
 * these rows, the order of the calls here is the order in which a save writes the keys. Most keys
 * use the table's typed helpers. The database folder, the password and the report period use
 * custom load and save functions from their pages. The lambdas hold references to the pages and
 * the terminal, so those must outlive the table.
 */
#include "admin/console/SettingsFields.h"

#include "admin/console/BonusPage.h"
#include "admin/console/FtpPage.h"
#include "admin/console/GeneralPage.h"
#include "admin/console/MailPage.h"
#include "admin/console/OptionsPage.h"
#include "admin/console/ReportPage.h"
#include "admin/console/SettingsTable.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace tavolin {

void addSettingsFields(
    SettingsTable &table, const SettingsPages &pages, Terminal &terminal, std::function<Status()> creditRate)
{
    using namespace keys;
    GeneralPage &general = pages.general;
    OptionsPage &options = pages.options;
    ReportPage &report = pages.report;
    FtpPage &ftp = pages.ftp;
    BonusPage &bonus = pages.bonus;
    // Read at load time, so a missing or unreadable restart time shows the clock's current time of
    // day.
    auto nowTime = [&terminal] {
        return terminal.platform().clock->now().time();
    };
    // Bonus times fall back to 00:00 instead.
    auto midnight = [] {
        return QTime(0, 0);
    };

    table.custom(
        settings, ruta, general.dirRuta,
        [&general, &terminal](const std::optional<QString> &stored) {
            // A missing key shows the terminal's "BD" folder.
            general.loadDatabaseFolder(stored.value_or(terminal.path(QStringLiteral("BD"))));
        },
        [&general]() -> Result<std::optional<QString>> {
            return general.databaseFolderToSave();
        });
    table.text(settings, dirsesionsguardades, general.dirSesionsGuardades, {}, [](const QString &folder) {
        // An empty folder stays empty; any other folder goes through folderWithSeparator before it
        // is shown.
        return folder.isEmpty() ? folder : GeneralPage::folderWithSeparator(folder);
    });
    // If the stored port is not among the combo's items, choice() adds it so it can still be
    // shown.
    table.choice(settings, COM, general.cmbCOM, QStringLiteral("COM1"));
    // The stored minutes, or "0", are shown through formatDuracio; the save writes the field's
    // text as it stands.
    table.text(settings, dura, general.txtDuracio, QStringLiteral("0"), [&general](const QString &minutes) {
        return general.formatDuracio(minutes);
    });
    table.custom(
        settings, password, general.ePassword,
        [&general](const std::optional<QString> &stored) {
            general.loadPassword(stored);
        },
        [&general] {
            return general.passwordToSave();
        });
    table.text(settings, dies, general.txtValitMaxim, QStringLiteral("0"));
    table.text(settings, tempsminim, general.txtMinimGuardar, QStringLiteral("0"));
    table.text(settings, restaimpresio, general.txtDescontarImpresio, QStringLiteral("0"));
    table.text(settings, restagrabacio, general.txtDescontarGrabacio, QStringLiteral("0"));
    table.text(settings, RutaXarxa, general.txtUnitat);
    table.text(settings, Moneda, options.txtMoneda, QStringLiteral("€"));
    table.text(settings, Conversion, options.txtConverion, QStringLiteral("1"));
    table.boolean(settings, guardasesio, general.CkMostrarGuardarSesion, true);
    table.boolean(settings, mostraLblImp, options.ckMostraLblImpresio, true);
    table.boolean(settings, mostraLblCd, options.ckMostraLblCD, true);
    table.boolean(settings, Reinicia, options.ckReinicia, false);
    table.boolean(settings, Reinicia1, options.ckReinicia1, false);
    table.time(settings, HoraReinici, options.calReinicia, nowTime);
    table.time(settings, HoraReinici1, options.calReinicia1, nowTime);
    table.text(settings, FitLogo, options.FitLogo);
    table.text(settings, FitFondo, options.FitFondo, {}, [&options](const QString &picture) {
        return picture.isEmpty() ? options.defaultBackground() : picture;
    });

    table.text(correu, DIRECCIONDESTINATARIO, report.txtDireccionDestinatario);
    table.text(correu, DIRECCIONREMITENTE, report.txtDireccionRemitente);
    table.text(correu, ASUNTO, report.txtAsumpte);
    // Keys copia(1) to copia(4) map to txtcopia[0] to txtcopia[3].
    for (int n = 1; n <= 4; ++n) {
        table.text(correu, copia(n), report.txtcopia[n - 1]);
    }
    table.text(correu, ULTIM, report.txtDataUltimEnviament);
    table.text(correu, SEGUENT, report.txtDataSeguentEnviament);
    table.custom(
        correu, INDEXPERIODE, report.cbEnviament,
        [&report](const std::optional<QString> &stored) {
            report.loadReportPeriod(stored);
        },
        [&report]() -> Result<std::optional<QString>> {
            // The period is saved as its index number; for example, index 2 is written as "2".
            return std::optional<QString>(QString::number(report.reportPeriodIndex()));
        });

    table.text(settings, txtMailServerAddr, pages.mail.txtMailServerAddr);
    table.text(settings, txtMailUserName, pages.mail.txtMailUserName);
    table.text(settings, txtMailPassword, pages.mail.txtMailPassword);
    table.text(settings, txtMailRemitente, pages.mail.txtMailRemitente);
    table.text(settings, nomEmpresa, ftp.txtNomEmpresa);
    table.text(settings, direccioEmpresa, ftp.txtDireccioEmpresa);
    table.text(settings, poblacioEmpresa, ftp.txtPoblacioEmpresa);
    table.text(settings, telefonEmpresa, ftp.txtTelefonEmpresa);
    table.text(settings, nifEmpresa, ftp.txtNIFEmpresa);
    table.text(settings, nifLletra, ftp.txtNIFLletra);
    table.boolean(settings, ckConsultaContadors, ftp.ckConsultaContadors, false);
    table.boolean(settings, ckGuardaSesionsFTP, ftp.ckGuardaSesionsFTP, false);
    table.text(settings, txtUsuariFTP, ftp.txtUsuariFTP);
    table.text(settings, txtServidorFTP, ftp.txtServidorFTP);
    table.text(settings, txtContrasenyaFTP, ftp.txtContrasenyaFTP);

    // This step comes after the FTP keys and before the bonus keys. If it fails, the save stops
    // here and no bonus key is written.
    table.step(std::move(creditRate));

    // All bonus start and end times are registered before any bonus number, so a save writes them
    // in that order.
    for (int n = 1; n <= BonusRows; ++n) {
        table.time(settings, datHoraInici(n), bonus.datHoraInici[n - 1], midnight);
        table.time(settings, datHoraFi(n), bonus.datHoraFi[n - 1], midnight);
    }
    for (int n = 1; n <= BonusRows; ++n) {
        table.number(settings, rxBonHora(n), bonus.rxBonHora[n - 1]);
        table.number(settings, rxMonInici(n), bonus.rxMonInici[n - 1]);
        table.number(settings, rxMonFi(n), bonus.rxMonFi[n - 1]);
        table.number(settings, rxBonMon(n), bonus.rxBonMon[n - 1]);
    }
    table.boolean(settings, rbBonificacioHoras, bonus.rbBonificacioHoras, false);
    table.boolean(settings, rbBonificacioMonedes, bonus.rbBonificacioMonedes, false);
    table.boolean(settings, ckDeepBurner, options.ckDeepBurner, false);
    table.boolean(settings, ckPresentacioPW, options.ckPresentacioPW, false);
}

} // namespace tavolin
