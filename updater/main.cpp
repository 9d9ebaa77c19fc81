/*
 * Entry point of the updater process. It sets up logging and the application, then takes a lock so
 * only one run goes ahead. Next it builds the FTP engine, the shell and the platform configuration
 * and hands them to a TGETPRO form. The form is created, given a localised banner, and its
 * FormShow is queued to run once the event loop starts. The form's finished signal ends the loop
 * and so the process.
 */
#include "app/ControllerFolder.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/PlatformConfig.h"
#include "platform/linux/CurlFtpEngine.h"
#include "platform/linux/LinuxShell.h"
#include "updater/FetchvaneForm.h"
#include "updater/Missatge.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcFetchvane, "tavolin.updater.main")

int main(int argc, char *argv[])
{
    // The timestamped pattern is set only when no pattern came from the environment and output is
    // not going to the systemd journal, which stamps lines itself.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN") && qEnvironmentVariableIsEmpty("JOURNAL_STREAM")) {
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} "
                                          "%{if-warning}warning %{endif}%{if-critical}critical %{endif}"
                                          "%{if-fatal}fatal %{endif}%{if-category}%{category}: %{endif}%{message}"));
    }
    QLoggingCategory::setFilterRules(QStringLiteral("tavolin.*.debug=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fetchvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("_"));
    // Closing windows must not end the process; only the form's finished signal quits.
    QApplication::setQuitOnLastWindowClosed(false);

    // The updater is "ftp/fetchvane" below the program's folder; a packaged terminal keeps its
    // state (and so the updater's settings, release and log) in the data folder instead, where
    // the updater is a link to the program.
    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QString controllerFolder = tavolin::controllerFolderFor(programFolder);
    const QString updaterFolder = controllerFolder + QStringLiteral("/ftp");
    // One run at a time: the start-up's run and the console's button share the release folders.
    QLockFile running(updaterFolder + QStringLiteral("/fetchvane.lock"));
    // tryLock(0) does not wait: a second run ends at once with status 0.
    if (!running.tryLock(0)) {
        qCInfo(lcFetchvane) << "another update run is in progress; ending";
        return 0;
    }
    const tavolin::PlatformConfig config(controllerFolder);
    tavolin::CurlFtpSettings settings = tavolin::ftpSettings(config, QStringLiteral("get_pgm.log"));
    // The log goes into the updater folder, replacing the path chosen by ftpSettings.
    settings.logFile = updaterFolder + QStringLiteral("/get_pgm.log");
    tavolin::CurlFtpEngine ftp(settings);
    tavolin::LinuxShell shell;

    tavolin::TGETPRO form(updaterFolder, controllerFolder, {ftp, shell, config});
    form.FormCreate();

    const QString language = tavolin::IniFile(tavolin::keys::infoTavolinPath(controllerFolder))
                                 .readString(tavolin::keys::settings, tavolin::keys::idioma, QStringLiteral("esp"));
    tavolin::TfrmMissatge banner(QStringLiteral("Downloading Update  ..."));
    tavolin::localise(&banner, tavolin::formTexts(tavolin::FormId::Missatge), controllerFolder, language);
    // If the catalogue gives this label no text, the English default is put back so the banner is
    // not blank.
    if (banner.lblTexte->text().isEmpty()) {
        banner.lblTexte->setText(QStringLiteral("Downloading Update  ..."));
    }
    form.setBanner(&banner);

    // Queued, so a finished emitted before exec() still quits once the loop runs.
    QObject::connect(&form, &tavolin::TGETPRO::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // FormShow runs only after exec() has started the event loop.
    QTimer::singleShot(0, &form, &tavolin::TGETPRO::FormShow);
    return QApplication::exec();
}
