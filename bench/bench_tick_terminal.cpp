// One full tick of the session clock on a started terminal with credit: coin poll on a real
// (empty) pseudo-terminal, menu states, countdown, window keeper, label and the durable write
// of the remaining time. The logic alone is measured in bench_tick.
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tavolin;

namespace {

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

// A terminal started over a temporary controller folder, its coin acceptor one end of a
// pseudo-terminal. The clock's timers are stopped: the benchmark runs the tick itself.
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
        write(controller + QStringLiteral("/infoTavolin.ini"), "[settings]\r\ndura=30\r\n");
        write(controller + QStringLiteral("/tavolin-platform.ini"),
            QStringLiteral("[serial]\nCOM1=%1\n[folders]\ndocuments=%2/docs\ndesktop=%2/desk\ncdburn=%2/cd\n"
                           "policies=%2/policies.ini\n[process]\nscope=descendants\n")
                .arg(QString::fromLocal8Bit(::ptsname(m_master)), m_dir.path())
                .toUtf8());
        m_platform = std::make_unique<Platform>(controller);
        m_platform->clock = std::make_unique<SystemClock>();
        m_platform->shell = std::make_unique<QuietShell>();
        m_platform->sound = std::make_unique<QuietSound>();
        m_platform->processes = std::make_unique<LinuxProcessTable>(ProcessScope::Descendants);
        m_platform->serial = std::make_unique<TermiosSerialPort>();
        m_platform->system = std::make_unique<LinuxSystem>(m_platform->config, *m_platform->shell);
        m_platform->windows = std::make_unique<NoWindowSystem>();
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

    TfrmMenuPrincipal *bar = nullptr;

private:
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(bytes);
        }
    }

    QTemporaryDir m_dir;
    int m_master = -1;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<Terminal> m_terminal;
};

constexpr qint64 TenHours = 10LL * 3'600'000;

void BM_TickWithCredit(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.bar) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    kiosk.bar->setRemainingTime(TenHours);
    kiosk.bar->SesioOberta = -1;
    for (auto _ : state) {
        kiosk.bar->TmHoraTimer();
    }
    if (!kiosk.bar->hasCredit()) {
        state.SkipWithError("the credit ran out");
    }
}

} // namespace

BENCHMARK(BM_TickWithCredit)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns at every raise; logging is not what is measured.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
