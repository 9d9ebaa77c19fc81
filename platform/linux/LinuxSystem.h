#pragma once

#include "platform/System.h"

namespace tavolin {

class PlatformConfig;
class Shell;

// Host name, user name and version from the system; restart and share mapping run the commands
// of the platform file through the shell, never a command of their own.
class LinuxSystem final : public System
{
public:
    // `shell` must outlive this object.
    LinuxSystem(const PlatformConfig &config, Shell &shell);

    QString computerName() const override;
    QString userName() const override;
    // Always reported as an NT system of major version 6, whatever the kernel's numbers are: the
    // operating-system name then reads "Unknown Version", the one name that never leads to a
    // boot loader change. `description` carries the real "Linux <release>".
    OsVersionInfo versionInfo() const override;
    Status restart() override;
    Status mapShare(const QString &mountPoint, const QString &share) override;
    Status unmapShare(const QString &mountPoint) override;

private:
    Shell &m_shell;
    QString m_rebootCommand;
    QString m_mapShareCommand;
    QString m_unmapShareCommand;
};

} // namespace tavolin
