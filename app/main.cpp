#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMain, "tavolin.main")

int main(int argc, char *argv[])
{
    // journald stamps every line itself; in a file or on a terminal each line carries its own
    // time, so that an operator can tell when a coin was credited or a step failed.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN") && qEnvironmentVariableIsEmpty("JOURNAL_STREAM")) {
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

    // Everything the system keeps "beside the program" lives in the executable's folder.
    const QString controllerFolder = QCoreApplication::applicationDirPath();
    auto platform = tavolin::createLinuxPlatform(controllerFolder);
    tavolin::Terminal terminal(controllerFolder, *platform);
    terminal.setQuitHandler([]() {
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
    return QApplication::exec();
}
