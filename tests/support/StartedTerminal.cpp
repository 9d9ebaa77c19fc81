#include "support/StartedTerminal.h"

#include "support/ModalHelper.h"

#include <QTimer>

namespace tavolin::test {

StartedTerminal::StartedTerminal()
    : StartedTerminal(Options())
{ }

StartedTerminal::StartedTerminal(const QByteArray &settings)
    : StartedTerminal(Options{.settings = settings})
{ }

StartedTerminal::StartedTerminal(Options rigOptions)
    : options(std::move(rigOptions))
{
    if (!installDeliveredFiles(folder)) {
        return;
    }
    if (!options.settings.isEmpty() && !folder.write(QStringLiteral("controller/infoTavolin.ini"), options.settings)) {
        return;
    }
    QByteArray lines = options.platformLines;
    if (options.folderPlatformLines) {
        lines += options.folderPlatformLines(folder);
    }
    if (options.acceptor) {
        if (!acceptor.plugIn()) {
            return;
        }
        lines = "[serial]\nCOM1=" + acceptor.devicePath().toUtf8() + "\n" + lines;
    }
    const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
    if (!lines.isEmpty() && !folder.write(platformFile, withIniLines(folder.read(platformFile), lines))) {
        return;
    }
    test = std::make_unique<TestPlatform>(folder);
    prepared = true;
    if (options.beforeStart) {
        options.beforeStart(*this);
    }
    if (options.start) {
        start();
    }
}

StartedTerminal::~StartedTerminal()
{
    if (terminal) {
        terminal->endProgram();
    }
    terminal.reset();
}

bool StartedTerminal::start()
{
    if (!prepared) {
        return false;
    }
    terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
    if (!options.acceptor) {
        clickModalButton(QStringLiteral("btnOk")); // the port without a device
    }
    if (terminal->start() != Terminal::StartOutcome::Running || !terminal->menuPrincipal() ||
        !terminal->configuracio()) {
        return false;
    }
    bar = terminal->menuPrincipal();
    if (options.testRunsTheClock) {
        bar->TmHora->stop();
        bar->TmHoraDiaria->stop();
    }
    ready = true;
    return true;
}

bool StartedTerminal::restart()
{
    terminal.reset();
    bar = nullptr;
    ready = false;
    test = std::make_unique<TestPlatform>(folder);
    if (options.beforeStart) {
        options.beforeStart(*this);
    }
    return start();
}

void StartedTerminal::tick(qint64 msecs)
{
    test->clock->advance(msecs);
    bar->TmHoraTimer();
}

} // namespace tavolin::test
