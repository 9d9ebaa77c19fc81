#include "platform/linux/LinuxSystem.h"

#include "platform/PlatformConfig.h"
#include "platform/Shell.h"

#include <QLoggingCategory>

#include <limits.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcSystem, "tavolin.system")

namespace tavolin {

LinuxSystem::LinuxSystem(const PlatformConfig &config, Shell &shell)
    : m_shell(shell)
    , m_rebootCommand(config.rebootCommand())
    , m_mapShareCommand(config.mapShareCommand())
    , m_unmapShareCommand(config.unmapShareCommand())
{ }

QString LinuxSystem::computerName() const
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) {
        qCDebug(lcSystem) << "the host name cannot be read";
        return {};
    }
    return QString::fromLocal8Bit(name);
}

QString LinuxSystem::userName() const
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        qCDebug(lcSystem) << "no user entry for uid" << ::getuid();
        return {};
    }
    return QString::fromLocal8Bit(found->pw_name);
}

OsVersionInfo LinuxSystem::versionInfo() const
{
    OsVersionInfo info;
    info.platform = OsVersionInfo::WindowsNT;
    info.major = 6;
    info.minor = 0;
    utsname names{};
    if (::uname(&names) == 0) {
        info.description = QStringLiteral("Linux ") + QString::fromLocal8Bit(names.release);
    } else {
        info.description = QStringLiteral("Linux");
    }
    return info;
}

Status LinuxSystem::restart()
{
    qCInfo(lcSystem) << "restart requested";
    const Shell::OwnStart own(m_shell);
    return m_shell.runCommand(m_rebootCommand, {}, {}, WindowMode::Hidden);
}

Status LinuxSystem::mapShare(const QString &mountPoint, const QString &share)
{
    qCInfo(lcSystem) << "connecting a network share on" << mountPoint;
    const Shell::OwnStart own(m_shell);
    return m_shell.runCommand(m_mapShareCommand, {mountPoint, share}, {}, WindowMode::Hidden);
}

Status LinuxSystem::unmapShare(const QString &mountPoint)
{
    if (m_unmapShareCommand.isEmpty()) {
        qCInfo(lcSystem) << "disconnecting" << mountPoint << "is not supported: no unmapshare command";
        return Status::failure(QStringLiteral("disconnecting a share is not supported"));
    }
    qCInfo(lcSystem) << "disconnecting the network share on" << mountPoint;
    const Shell::OwnStart own(m_shell);
    return m_shell.runCommand(m_unmapShareCommand, {mountPoint}, {}, WindowMode::Hidden);
}

} // namespace tavolin
