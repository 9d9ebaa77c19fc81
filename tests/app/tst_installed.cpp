// The controller folder as `cmake --install` delivers it, started as a new operator gets it:
// in process over test doubles for what a test cannot own, and as the real program, killed
// while coins arrive.

#include "app/Terminal.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "kiosk/AvisMode.h"
#include "kiosk/MenuPrincipal.h"
#include "support/Doubles.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <signal.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// Installs the build into the test folder's controller folder, then points everything the
// delivered platform file leaves to the host (folders, policies, restart) back into the test's
// tree, and the coin acceptor at `acceptor`.
bool install(const TestFolder &folder, const PseudoTerminal &acceptor)
{
    const QString platformFile = QStringLiteral("controller/tavolin-platform.ini");
    const QByteArray sandbox = folder.read(platformFile);
    QProcess cmake;
    cmake.start(QStringLiteral(CMAKE_COMMAND),
        {QStringLiteral("--install"), buildDir(), QStringLiteral("--prefix"), folder.controllerFolder()});
    if (!cmake.waitForFinished(120'000) || cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0) {
        qWarning().noquote() << "cmake --install failed:" << cmake.readAllStandardError();
        return false;
    }
    // The sandbox names no acceptor: the pseudo-terminal replaces its port.
    const QByteArray sandboxed = withIniLines(folder.read(platformFile), sandbox);
    return folder.write(
        platformFile, withIniLines(sandboxed, "[serial]\nCOM1=" + acceptor.devicePath().toUtf8() + "\n"));
}

IniFile settingsOf(const TestFolder &folder)
{
    return IniFile(keys::infoTavolinPath(folder.controllerFolder()));
}

} // namespace

class InstalledTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshInstallSellsTime();
    void coinsSurviveAKill();
};

void InstalledTest::freshInstallSellsTime()
{
    TestFolder folder;
    PseudoTerminal acceptor(folder.filePath(QStringLiteral("coin-acceptor")));
    QVERIFY(acceptor.plugIn());
    QVERIFY(install(folder, acceptor));

    // The delivered settings give a price and the locked-down state.
    const IniFile delivered = settingsOf(folder);
    QVERIFY(Money::parse(delivered.readString(keys::settings, keys::dura)).value_or(Money()) > Money());

    {
        TestPlatform test(folder);
        Terminal terminal(folder.controllerFolder(), *test.platform);
        QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
        TfrmMenuPrincipal *bar = terminal.menuPrincipal();
        bar->show();

        // A working terminal: the bar across the bottom of the screen, no notice, the clock on.
        const QRect screen = QApplication::primaryScreen()->geometry();
        QCOMPARE(bar->geometry(), QRect(screen.left(), screen.bottom() - 25, screen.width(), 26));
        QVERIFY(!terminal.avisMode()->isVisible());
        QVERIFY(bar->TmHora->isActive());

        // The coin tool's message buys time at the delivered price.
        QVERIFY(acceptor.send("M0120\r"));
        test.clock->advance(1000);
        bar->TmHoraTimer();
        QCOMPARE(bar->lblTempsRestant->text(), QStringLiteral("01:00:00"));
        terminal.endProgram();
    }
    // Once written, the settings are readable by the kiosk user alone: they will hold passwords.
    QCOMPARE(QFile::permissions(delivered.path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // Installing again keeps the terminal's settings and counters.
    const QByteArray used = folder.read(QStringLiteral("controller/infoTavolin.ini"));
    QVERIFY(used.contains("imptotal=2"));
    QVERIFY(install(folder, acceptor));
    QCOMPARE(folder.read(QStringLiteral("controller/infoTavolin.ini")), used);
}

void InstalledTest::coinsSurviveAKill()
{
    TestFolder folder;
    PseudoTerminal acceptor(folder.filePath(QStringLiteral("coin-acceptor")));
    QVERIFY(acceptor.plugIn());
    QVERIFY(install(folder, acceptor));

    // The program itself, on the offscreen platform, with its home inside the test's tree.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavolin.*.info=true"));
    const QString home = folder.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        environment.insert(QLatin1String(variable), home + QLatin1Char('/') + QLatin1String(variable));
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray log;
    QObject::connect(&program, &QProcess::readyRead, &program, [&]() {
        log += program.readAll();
    });
    auto stop = qScopeGuard([&program]() {
        if (program.state() != QProcess::NotRunning) {
            ::kill(pid_t(program.processId()), SIGKILL);
            program.waitForFinished(ProcessWaitMsecs);
        }
    });
    auto startProgram = [&]() {
        log.clear();
        program.start(folder.filePath(QStringLiteral("controller/tavolin")), QStringList());
        return program.waitForStarted(ProcessWaitMsecs) &&
            waitUntil(
                [&]() {
                    return log.contains("coin acceptor") || log.contains("opened");
                },
                ProcessWaitMsecs)
                .done;
    };
    const IniFile settings = settingsOf(folder);
    auto readOrCredited = [&settings]() {
        return settings.readRaw(keys::settings, keys::monederPendents).has_value() ||
            settings.readString(keys::settings, keys::imptotal) == QLatin1String("2");
    };

    // A coin, and the program killed the moment the coin is on disk.
    QVERIFY2(startProgram(), log.constData());
    QVERIFY(acceptor.write("M0120\r"));
    WAIT_VERIFY2(readOrCredited(), QString::fromUtf8(log));
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished(ProcessWaitMsecs));

    // Another coin while the program is down waits on the line.
    QVERIFY(acceptor.write("M0120\r"));

    // The restarted program credits both, once each.
    QVERIFY2(startProgram(), log.constData());
    WAIT_VERIFY2(settings.readString(keys::settings, keys::imptotal) == QLatin1String("4") &&
            !settings.readRaw(keys::settings, keys::monederPendents),
        QString::fromUtf8(log));
    QCOMPARE(settings.readString(keys::settings, keys::contaconexions), QStringLiteral("1"));
    QVERIFY2(settings.readString(keys::settings, keys::tempsRestant) > QLatin1String("01:59:00"),
        qPrintable(settings.readString(keys::settings, keys::tempsRestant)));
}

QTEST_MAIN(InstalledTest)
#include "tst_installed.moc"
