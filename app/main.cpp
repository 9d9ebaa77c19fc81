#include "app/ControllerFolder.h"
#include "app/ServiceHeartbeat.h"
#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"
#include "platform/ServiceManager.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMain, "tavolin.main")

int main(int argc, char *argv[])
{
    // Read (and removed from the environment) before any program is started.
    const auto serviceManager = tavolin::createServiceManager();
    // Under systemd the journal gets each line with its category as a field of its own.
    const bool journal = tavolin::installJournalLogging();
    // journald stamps every line itself; in a file or on a terminal each line carries its own
    // time, so that an operator can tell when a coin was credited or a step failed.
    if (!journal && qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN") &&
        qEnvironmentVariableIsEmpty("JOURNAL_STREAM")) {
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} "
                                          "%{if-warning}warning %{endif}%{if-critical}critical %{endif}"
                                          "%{if-fatal}fatal %{endif}%{if-category}%{category}: %{endif}%{message}"));
    }
    // Detail stays out of an operator's log unless asked for; QT_LOGGING_RULES overrides this.
    QLoggingCategory::setFilterRules(QStringLiteral("tavolin.*.debug=false"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavolin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavolin"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Everything the system keeps "beside the program" lives in the executable's folder, or in
    // the data folder that a packaged program's platform file names.
    const QString controllerFolder = tavolin::controllerFolderFor(QCoreApplication::applicationDirPath());
    auto platform = tavolin::createLinuxPlatform(controllerFolder);
    tavolin::Terminal terminal(controllerFolder, *platform);
    tavolin::ServiceHeartbeat heartbeat(*serviceManager);
    terminal.setQuitHandler([&heartbeat]() {
        heartbeat.stopping();
        QCoreApplication::exit(0);
    });

    switch (terminal.start()) {
    case tavolin::Terminal::StartOutcome::HandedOver:
        qCInfo(lcMain) << "an update was handed over; ending";
        return 0;
    case tavolin::Terminal::StartOutcome::NoDatabase:
        qCInfo(lcMain) << "no database; ending";
        return 0;
    case tavolin::Terminal::StartOutcome::Running:
        break;
    }
    if (terminal.isEnding()) {
        return 0;
    }
    terminal.menuPrincipal()->show();
    heartbeat.ready();
    return QApplication::exec();
}
