#include "support/StartedTerminal.h"

#include "support/ModalHelper.h"

#include <QTimer>

namespace tavolin::test {

namespace {

// Puts every value of `lines` into the INI text `file`, replacing the same keys.
QByteArray withLines(const QByteArray &file, const QByteArray &lines)
{
    IniDocument document = IniDocument::parse(file);
    const IniDocument extra = IniDocument::parse(lines);
    for (const QString &section : extra.sections()) {
        for (const QString &key : extra.keys(section)) {
            document.setValue(section, key, extra.value(section, key).value_or(QString()));
        }
    }
    return document.toBytes();
}

} // namespace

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
    if (options.acceptor) {
        if (!acceptor.plugIn()) {
            return;
        }
        lines = "[serial]\nCOM1=" + acceptor.devicePath().toUtf8() + "\n" + lines;
    }
    const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
    if (!lines.isEmpty() && !folder.write(platformFile, withLines(folder.read(platformFile), lines))) {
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

void StartedTerminal::tick(qint64 msecs)
{
    test->clock->advance(msecs);
    bar->TmHoraTimer();
}

} // namespace tavolin::test
