#pragma once

// A terminal for benchmarks: started over a temporary controller folder with the delivered
// databases and language files, its coin acceptor one end of a pseudo-terminal, and a platform
// whose shell and sound do nothing. The clock's timer is stopped: a benchmark runs the tick
// itself or starts the timer.

#include "app/Terminal.h"
#include "common/funcions.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/TermiosSerialPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

namespace tavolin::bench {

class QuietShell final : public Shell
{
public:
    Status start(const QString &, const QStringList &, const QString &, WindowMode) override { return {}; }
    Status runCommand(const QString &, const QStringList &, const QString &, WindowMode) override { return {}; }
    void skip(const QString &) override { }
};

class QuietSound final : public Sound
{
public:
    void play(const QString &) override { }
};

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The real clock, processes, serial line and system, with nothing started or played.
inline std::unique_ptr<Platform> quietPlatform(const QString &controller)
{
    auto platform = std::make_unique<Platform>(controller);
    platform->clock = std::make_unique<SystemClock>();
    platform->shell = std::make_unique<QuietShell>();
    platform->sound = std::make_unique<QuietSound>();
    platform->processes = std::make_unique<LinuxProcessTable>(ProcessScope::Descendants);
    platform->serial = std::make_unique<TermiosSerialPort>();
    platform->system = std::make_unique<LinuxSystem>(platform->config, *platform->shell);
    platform->windows = std::make_unique<NoWindowSystem>();
    return platform;
}

class QuietTerminal
{
public:
    QuietTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            return;
        }
        const QString controller = m_dir.filePath(QStringLiteral("controller"));
        QDir().mkpath(controller);
        CopiaElement(QStringLiteral(TAVOLIN_BUILD_DIR "/dist/BD"), controller);
        CopiaElement(QStringLiteral(TAVOLIN_SOURCE_DIR "/dist/idiomes"), controller);
        CopiaElement(QStringLiteral(TAVOLIN_SOURCE_DIR "/dist/fondos"), controller);
        CopiaElement(QStringLiteral(TAVOLIN_SOURCE_DIR "/dist/botons"), controller);
        writeFile(controller + QStringLiteral("/infoTavolin.ini"), "[settings]\r\ndura=30\r\n");
        writeFile(controller + QStringLiteral("/tavolin-platform.ini"),
            QStringLiteral("[serial]\nCOM1=%1\n[folders]\ndocuments=%2/docs\ndesktop=%2/desk\ncdburn=%2/cd\n"
                           "policies=%2/policies.ini\nwipe=\nprofiles=%2/profiles\n[process]\nscope=descendants\n")
                .arg(QString::fromLocal8Bit(::ptsname(m_master)), m_dir.path())
                .toUtf8());
        m_platform = quietPlatform(controller);
        m_terminal = std::make_unique<Terminal>(controller, *m_platform);
        if (m_terminal->start() != Terminal::StartOutcome::Running || !m_terminal->menuPrincipal()) {
            return;
        }
        bar = m_terminal->menuPrincipal();
        bar->TmHoraDiaria->stop();
        bar->TmMostraFormularis->stop();
        bar->startClock();
        bar->TmHora->stop();
    }

    ~QuietTerminal()
    {
        m_terminal.reset();
        if (m_master >= 0) {
            ::close(m_master);
        }
    }

    QuietTerminal(const QuietTerminal &) = delete;
    QuietTerminal &operator=(const QuietTerminal &) = delete;

    // Writes bytes as the acceptor would.
    bool send(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.constData(), bytes.size()) == bytes.size();
    }

    // The customer's documents folder.
    QString documents() const { return m_dir.filePath(QStringLiteral("docs")); }

    TfrmMenuPrincipal *bar = nullptr;
    // Null when the start failed.
    Terminal *terminal() const { return bar ? m_terminal.get() : nullptr; }

private:
    QTemporaryDir m_dir;
    int m_master = -1;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Terminal> m_terminal;
};

} // namespace tavolin::bench
