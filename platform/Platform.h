#pragma once

#include "platform/CdBurner.h"
#include "platform/Clock.h"
#include "platform/CustomerTraces.h"
#include "platform/DesktopLock.h"
#include "platform/FtpEngine.h"
#include "platform/Mailer.h"
#include "platform/PlatformConfig.h"
#include "platform/PolicyStore.h"
#include "platform/PrintSpooler.h"
#include "platform/ProcessTable.h"
#include "platform/SerialPort.h"
#include "platform/Shell.h"
#include "platform/Sound.h"
#include "platform/System.h"
#include "platform/WindowSystem.h"

#include <memory>

namespace tavolin {

// The outside services a terminal uses, owned in one place. The program builds the Linux set;
// a test builds its own with real parts where it can and doubles where it must.
struct Platform
{
    explicit Platform(const QString &controllerFolder)
        : config(controllerFolder)
        , browserProfiles(config.profilesFolder())
    { }

    PlatformConfig config;
    // The browser's per-session profile folders ([folders] profiles).
    BrowserProfiles browserProfiles;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<ProcessTable> processes;
    std::unique_ptr<Shell> shell;
    std::unique_ptr<Sound> sound;
    std::unique_ptr<SerialPort> serial;
    std::unique_ptr<System> system;
    std::unique_ptr<WindowSystem> windows;
    std::unique_ptr<PolicyStore> policies;
    std::unique_ptr<DesktopLock> lock;
    std::unique_ptr<CdBurner> cdBurner;
    // Logs to "ftpw_pgm.log" in the controller's folder.
    std::unique_ptr<FtpEngine> ftp;
    std::unique_ptr<Mailer> mailer;
    std::unique_ptr<PrintSpooler> spooler;
};

// The Linux implementations, configured by tavolin-platform.ini in `controllerFolder`.
// Window system and desktop lock need an X display; without one they do nothing.
std::unique_ptr<Platform> createLinuxPlatform(const QString &controllerFolder);
// The SMTP mailer configured by the platform file's [mail] section.
std::unique_ptr<Mailer> createLinuxMailer(const PlatformConfig &config);

} // namespace tavolin
