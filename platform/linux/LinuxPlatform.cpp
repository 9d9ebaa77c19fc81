/*
 * Builds the Linux Platform by putting one concrete implementation into each service slot,
 * configured from platform->config. The shell is made before LinuxSystem, which is given it. The
 * CD burner, FTP engine, mailer and print spooler get settings copied out of the config. The X11
 * window system and desktop lock replace the NoWindowSystem and NoDesktopLock defaults only when
 * DISPLAY is set and each opens.
 */
#include "platform/Platform.h"

#include "platform/linux/AlsaSound.h"
#include "platform/linux/CupsPrintSpooler.h"
#include "platform/linux/CurlFtpEngine.h"
#include "platform/linux/CurlMailer.h"
#include "platform/linux/FilePolicyStore.h"
#include "platform/linux/LibisoburnCdBurner.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxShell.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/TermiosSerialPort.h"
#include "platform/linux/X11DesktopLock.h"
#include "platform/linux/X11WindowSystem.h"

#include <QLoggingCategory>

#include <climits>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPlatform, "tavolin.platform")

namespace tavolin {

CurlFtpSettings ftpSettings(const PlatformConfig &config, const QString &logFileName)
{
    CurlFtpSettings settings;
    settings.timeoutSecs = config.ftpTimeoutSecs();
    settings.caFile = config.ftpCaFile();
    // The log file sits directly in the controller folder under the given name.
    settings.logFile = config.controllerFolder() + QLatin1Char('/') + logFileName;
    return settings;
}

std::unique_ptr<Mailer> createLinuxMailer(const PlatformConfig &config)
{
    CurlMailerSettings settings;
    settings.caFile = config.mailCaFile();
    settings.relay = config.mailRelay();
    // The config gives seconds and the mailer takes milliseconds, e.g. 30 becomes 30000.
    settings.connectTimeoutMsecs = config.mailConnectTimeoutSecs() * 1000;
    settings.responseTimeoutMsecs = config.mailResponseTimeoutSecs() * 1000;
    // Servers are greeted with the host name when it can be one.
    char host[HOST_NAME_MAX + 1] = {};
    const QString name = ::gethostname(host, sizeof(host) - 1) == 0 ? QString::fromLatin1(host) : QString();
    // The address validator serves as a test that the host name works as a domain part; when it
    // fails, including after a failed gethostname, "localhost" is sent.
    settings.heloName = mail::isValidAddress(QStringLiteral("x@") + name) ? name : QStringLiteral("localhost");
    return std::make_unique<CurlMailer>(std::move(settings));
}

std::unique_ptr<Platform> createLinuxPlatform(const QString &controllerFolder)
{
    auto platform = std::make_unique<Platform>(controllerFolder);
    platform->clock = std::make_unique<SystemClock>();
    auto processes = std::make_unique<LinuxProcessTable>(platform->config.processScope());
    processes->setInterpreters(platform->config.interpreters());
    platform->processes = std::move(processes);
    platform->shell = std::make_unique<LinuxShell>();
    platform->sound = std::make_unique<AlsaSound>();
    platform->serial = std::make_unique<TermiosSerialPort>();
    // LinuxSystem is given the shell made just above, so the shell must be created first.
    platform->system = std::make_unique<LinuxSystem>(platform->config, *platform->shell);

    platform->policies = std::make_unique<FilePolicyStore>(platform->config.policiesFile());
    platform->cdBurner = std::make_unique<LibisoburnCdBurner>(LibisoburnCdBurner::Settings{
        platform->config.cdBurnFolder(), platform->config.cdBurnTarget(), platform->config.cdImageCapacityBytes()});
    platform->ftp = std::make_unique<CurlFtpEngine>(ftpSettings(platform->config, QStringLiteral("ftpw_pgm.log")));
    platform->mailer = createLinuxMailer(platform->config);

    CupsPrintSpooler::Options print;
    print.server = platform->config.printServer();
    print.queues = platform->config.printQueues();
    platform->spooler = std::make_unique<CupsPrintSpooler>(print);

    // The window system and the desktop lock act on the X display; the offscreen platform has none.
    platform->windows = std::make_unique<NoWindowSystem>();
    platform->lock = std::make_unique<NoDesktopLock>();
    // Both defaults stay when DISPLAY is unset or empty, or when opening fails; a failure is
    // logged with its error and does not stop the platform.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        if (auto windows = X11WindowSystem::open()) {
            platform->windows = std::move(windows.value());
        } else {
            qCWarning(lcPlatform) << "no window system:" << windows.error();
        }
        if (auto lock = X11DesktopLock::open()) {
            platform->lock = std::move(lock.value());
        } else {
            qCWarning(lcPlatform) << "no desktop lock:" << lock.error();
        }
    }
    return platform;
}

} // namespace tavolin
