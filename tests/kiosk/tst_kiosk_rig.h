#pragma once

// A started terminal whose coin acceptor is one end of a pseudo-terminal pair: the test writes
// acceptor messages into the other end and runs the kiosk's poll and tick itself.

#include "app/Terminal.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "support/Doubles.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <memory>

namespace tavolin::test {

class KioskRig
{
public:
    // `settings` is the initial infoTavolin.ini ("[settings]" lines).
    // `adjust` may replace parts of the platform before the terminal starts on it.
    // `editPlatform` may change the platform file's text before it is written.
    explicit KioskRig(const QByteArray &settings = "[settings]\r\ndura=30\r\n",
        const std::function<void(TestPlatform &)> &adjust = {},
        const std::function<void(const TestFolder &, QString &)> &editPlatform = {})
        : m_adjust(adjust)
    {
        if (!installDeliveredFiles(folder) || !folder.write(QStringLiteral("controller/infoTavolin.ini"), settings)) {
            return;
        }
        const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
        QString platformText = QString::fromUtf8(folder.read(platformFile));
        platformText.replace(QRegularExpression(QStringLiteral("^COM1=.*$"), QRegularExpression::MultilineOption),
            QStringLiteral("COM1=") + devicePath());
        if (editPlatform) {
            editPlatform(folder, platformText);
        }
        if (!plugIn() || !folder.write(platformFile, platformText.toUtf8())) {
            return;
        }
        ready = startTerminal();
    }

    // A new terminal over the same folder, as after a crash or a restart of the program: the
    // old one goes without ending its session.
    bool restart()
    {
        terminal.reset();
        bar = nullptr;
        test.reset();
        ready = startTerminal();
        return ready;
    }

    ~KioskRig() { terminal.reset(); }

    QString devicePath() const { return folder.filePath(QStringLiteral("coin-acceptor")); }
    bool plugIn() { return acceptor.plugIn(); }
    void unplug() { acceptor.unplug(); }
    bool send(const QByteArray &bytes) { return acceptor.send(bytes); }

    // One second of the session clock.
    void tick(qint64 msecs = 1000)
    {
        test->clock->advance(msecs);
        bar->TmHoraTimer();
    }

    IniFile settings() const { return terminal->settings(); }
    QString setting(const QString &key) const { return settings().readString(keys::settings, key); }
    QString label() const { return bar->lblTempsRestant->text(); }
    QStringList played() const { return test->sound->played; }

    TestFolder folder;
    PseudoTerminal acceptor{folder.filePath(QStringLiteral("coin-acceptor"))};
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;
    TfrmMenuPrincipal *bar = nullptr;
    bool ready = false;

private:
    bool startTerminal()
    {
        test = std::make_unique<TestPlatform>(folder);
        if (m_adjust) {
            m_adjust(*test);
        }
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        if (terminal->start() != Terminal::StartOutcome::Running || !terminal->menuPrincipal() ||
            !terminal->configuracio()) {
            return false;
        }
        bar = terminal->menuPrincipal();
        // The test drives the tick and the daily timer; the clock itself keeps counting.
        bar->TmHora->stop();
        bar->TmHoraDiaria->stop();
        return true;
    }

    std::function<void(TestPlatform &)> m_adjust;
};

// True once `pid` has ended (reaped, or a zombie, which is reaped here).
inline bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size()) {
        return true;
    }
    const char state = text.at(close + 2);
    if (state == 'Z' || state == 'X') {
        ::waitpid(pid, nullptr, WNOHANG);
        return true;
    }
    return false;
}

// Ends a process the test started, by its pid, and reaps it when it is the test's child.
inline void endProcess(qint64 pid)
{
    if (pid > 0 && !processGone(pid_t(pid))) {
        ::kill(pid_t(pid), SIGKILL);
        (void)waitUntil(
            [pid]() {
                return processGone(pid_t(pid));
            },
            ProcessWaitMsecs);
    }
}

} // namespace tavolin::test
