/*
 * Reads tavolin-platform.ini from the controller's folder once, at construction, and answers every
 * Linux-specific setting from that parsed document or from a built-in default. Accessors go
 * through value, which trims the text and falls back only when the key is absent. pathValue also
 * falls back on a blank value and resolves relative paths through absolute. listValue splits on
 * commas and blanks. Numbers that do not parse or fall out of range get their default, and unknown
 * keywords are logged and replaced; nothing is written back to the file.
 */
#include "platform/PlatformConfig.h"

#include "common/ProgramNames.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPlatformConfig, "tavolin.platformconfig")

namespace tavolin {

// The initializers run in declaration order, and m_file and absolute() both build on the cleaned
// absolute m_controllerFolder.
PlatformConfig::PlatformConfig(const QString &controllerFolder)
    : m_controllerFolder(QDir::cleanPath(QDir(controllerFolder).absolutePath()))
    , m_file(QDir(m_controllerFolder).filePath(QLatin1String(FileName)))
    , m_document(IniFile(m_file).load())
{
    // A missing file is only logged; the accessors then answer with their defaults.
    if (!QFileInfo::exists(m_file)) {
        qCInfo(lcPlatformConfig) << "no" << FileName << "beside the program: every setting has its default";
    }
}

QString PlatformConfig::value(const char *section, const char *key, const QString &defaultValue) const
{
    const auto raw = m_document.value(QLatin1String(section), QLatin1String(key));
    // A key that is present but empty returns an empty string, not the default; this is how a
    // command such as "[programs] browser =" is switched off.
    return raw ? raw->trimmed() : defaultValue;
}

QString PlatformConfig::pathValue(const char *section, const char *key, const QString &defaultValue) const
{
    // Unlike value, a blank path falls back to the default.
    const QString v = value(section, key, {});
    return absolute(v.isEmpty() ? defaultValue : v);
}

QString PlatformConfig::absolute(const QString &path) const
{
    // Empty stays empty, so an unset path such as dataFolder does not turn into the controller's
    // folder.
    if (path.isEmpty()) {
        return path;
    }
    // Relative paths are resolved against the controller's folder: with /opt/tavolin,
    // "ftp/release.pub" becomes /opt/tavolin/ftp/release.pub. An absolute path is kept, with
    // cleanPath removing "." and "..".
    return QDir::cleanPath(QDir(m_controllerFolder).absoluteFilePath(path));
}

QString PlatformConfig::serialDevice(const QString &portName) const
{
    const QString name = portName.trimmed();
    // A path is used as it is, without a [serial] lookup.
    if (name.contains(QLatin1Char('/'))) {
        return name;
    }
    QString fallback = name;
    static const QRegularExpression comPort(
        QStringLiteral("^COM([1-9][0-9]*)$"), QRegularExpression::CaseInsensitiveOption);
    const auto match = comPort.match(name);
    if (match.hasMatch()) {
        // The match ignores case, so "com3" becomes /dev/ttyS2. "COM0" does not match and stays as
        // it is.
        fallback = QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
    }
    const auto raw = m_document.value(QStringLiteral("serial"), name);
    const QString configured = raw ? raw->trimmed() : QString();
    // A blank [serial] entry counts as no entry.
    return configured.isEmpty() ? fallback : configured;
}

QString PlatformConfig::documentsFolder() const
{
    return pathValue("folders", "documents", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString PlatformConfig::desktopFolder() const
{
    return pathValue("folders", "desktop", QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString PlatformConfig::mediaFolder() const
{
    return pathValue("folders", "media", m_controllerFolder);
}

QString PlatformConfig::cdBurnFolder() const
{
    return pathValue("folders", "cdburn",
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1String("/cdburn"));
}

QString PlatformConfig::cdBurnTarget() const
{
    const QString target = value("cdburn", "target", {});
    const QString stdio = QStringLiteral("stdio:");
    // Only the part after "stdio:" is resolved: "stdio:img/cd.iso" becomes "stdio:" plus the
    // absolute path. A drive name is returned as it is.
    if (target.startsWith(stdio)) {
        return stdio + absolute(target.mid(stdio.size()));
    }
    return target;
}

qint64 PlatformConfig::cdImageCapacityBytes() const
{
    bool ok = false;
    const qint64 mebibytes = value("cdburn", "capacity", {}).toLongLong(&ok);
    // The product is computed in qint64: 100 gives 104857600 bytes. A non-number or a negative
    // value gives 703 MiB, while 0 is kept.
    return (ok && mebibytes >= 0 ? mebibytes : 703) * 1024 * 1024;
}

QString PlatformConfig::policiesFile() const
{
    return pathValue("folders", "policies",
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QLatin1String("/tavolin/policies.ini"));
}

QString PlatformConfig::profilesFolder() const
{
    return pathValue("folders", "profiles", QStringLiteral("profiles"));
}

QStringList PlatformConfig::wipeList() const
{
    const auto raw = m_document.value(QStringLiteral("folders"), QStringLiteral("wipe"));
    // Only an absent key brings the defaults; a present but blank value yields no words and so an
    // empty list.
    if (!raw) {
        return {QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1String("/thumbnails"),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                QLatin1String("/recently-used.xbel")};
    }
    QStringList paths;
    // Words are split as on a command line, quotes keeping blanks, and each is resolved against
    // the controller's folder.
    for (const QString &word : expandCommandLine(*raw, {})) {
        if (!word.trimmed().isEmpty()) {
            paths.append(absolute(word));
        }
    }
    return paths;
}

QString PlatformConfig::browserCommand() const
{
    return value("programs", "browser", QStringLiteral("x-www-browser %1"));
}

QString PlatformConfig::fileManagerCommand() const
{
    return value("programs", "filemanager", QStringLiteral("xdg-open %1"));
}

QString PlatformConfig::volumeCommand() const
{
    return value("programs", "volume", QStringLiteral("pavucontrol"));
}

QString PlatformConfig::editorCommand() const
{
    return value("programs", "editor", QStringLiteral("xdg-open %1"));
}

QString PlatformConfig::internetOptionsCommand() const
{
    return value("programs", "internetoptions", {});
}

QString PlatformConfig::slideshowCommand() const
{
    return value("programs", "slideshow", QStringLiteral("libreoffice --show %1"));
}

QStringList PlatformConfig::listValue(const char *section, const char *key, const QStringList &defaultValue) const
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const auto raw = m_document.value(QLatin1String(section), QLatin1String(key));
    // "soffice.bin, soffice" gives two names. A present but blank value gives an empty list, not
    // the default.
    return raw ? raw->split(separators, Qt::SkipEmptyParts) : defaultValue;
}

QStringList PlatformConfig::slideshowProcesses() const
{
    return listValue("programs", "slideshowprocesses", {QStringLiteral("soffice.bin")});
}

QStringList PlatformConfig::slideshowHelpers() const
{
    // LibreOffice's launcher scripts and its splash process.
    return listValue("programs", "slideshowhelpers", {QStringLiteral("soffice"), QStringLiteral("oosplash")});
}

QString PlatformConfig::cdBurnerCommand() const
{
    return value("programs", "cdburner", {});
}

QString PlatformConfig::watchdogProgram() const
{
    return pathValue("programs", "watchdog", QStringLiteral("ControlaTavolin/ControlTavolin"));
}

QString PlatformConfig::siblingProgram() const
{
    return pathValue("programs", "sibling", QStringLiteral("Opnova"));
}

QString PlatformConfig::rebootCommand() const
{
    return value("commands", "reboot", QStringLiteral("systemctl reboot"));
}

QString PlatformConfig::mapShareCommand() const
{
    return value("commands", "mapshare", {});
}

QString PlatformConfig::unmapShareCommand() const
{
    return value("commands", "unmapshare", {});
}

ProcessScope PlatformConfig::processScope() const
{
    // Compared in lower case, so "User" also selects the user scope; any other word falls back to
    // descendants.
    const QString scope = value("process", "scope", QStringLiteral("descendants")).toLower();
    if (scope == QLatin1String("user")) {
        return ProcessScope::User;
    }
    if (scope != QLatin1String("descendants")) {
        qCWarning(lcPlatformConfig) << "unknown process scope" << scope << "- keeping to descendants";
    }
    return ProcessScope::Descendants;
}

QStringList PlatformConfig::sessionPrograms() const
{
    static const QStringList session{QStringLiteral("openbox"), QStringLiteral("xfwm4"), QStringLiteral("metacity"),
        QStringLiteral("mutter"), QStringLiteral("marco"), QStringLiteral("kwin_x11"), QStringLiteral("fluxbox"),
        QStringLiteral("icewm"), QStringLiteral("Xorg"), QStringLiteral("Xvfb"), QStringLiteral("Xwayland"),
        QStringLiteral("xinit"), QStringLiteral("dbus-daemon"), QStringLiteral("dbus-broker"),
        QStringLiteral("dbus-broker-launch"), QStringLiteral("pulseaudio"), QStringLiteral("pipewire"),
        QStringLiteral("pipewire-pulse"), QStringLiteral("wireplumber"), QStringLiteral("systemd"),
        QStringLiteral("gnome-session-binary"), QStringLiteral("xfce4-session"), QStringLiteral("lxsession"),
        QStringLiteral("at-spi-bus-launcher"), QStringLiteral("at-spi2-registryd")};
    // The built-in list applies only when [process] keep is absent.
    return listValue("process", "keep", session);
}

bool PlatformConfig::processWatchEnds() const
{
    // Any word but "log" keeps ending processes, so a mistyped mode never turns the watch off.
    const QString mode = value("process", "watch", QStringLiteral("end")).toLower();
    if (mode == QLatin1String("log")) {
        return false;
    }
    if (mode != QLatin1String("end")) {
        qCWarning(lcPlatformConfig) << "unknown process watch mode" << mode << "- the watch ends what it finds";
    }
    return true;
}

QStringList PlatformConfig::interpreters() const
{
    return listValue("process", "interpreters", programnames::defaultInterpreters());
}

CoinFrame PlatformConfig::coinFrame() const
{
    CoinFrame frame;
    // A single character below 0x100 is taken as its own byte, so "0" means 0x30. Otherwise only
    // "0x" plus exactly two hex digits passes: "0x02" gives 2, while "0x2" is too short and is
    // warned about.
    const auto frameByte = [this](const char *key) -> std::optional<char> {
        const QString v = value("coins", key, {});
        if (v.isEmpty()) {
            return std::nullopt;
        }
        if (v.size() == 1 && v.at(0).unicode() < 0x100) {
            return char(v.at(0).unicode());
        }
        bool ok = false;
        const int byte =
            v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && v.size() == 4 ? v.mid(2).toInt(&ok, 16) : -1;
        if (ok) {
            return char(byte);
        }
        qCWarning(lcPlatformConfig) << "[coins]" << key << "=" << v
                                    << "is neither one character nor 0x and two hex digits"
                                    << "- any byte is taken";
        return std::nullopt;
    };
    frame.first = frameByte("first");
    frame.last = frameByte("last");
    const QString max = value("coins", "maxcount", {});
    if (!max.isEmpty()) {
        bool ok = false;
        const int count = max.toInt(&ok);
        // A value out of range leaves the CoinFrame default in place.
        if (ok && count >= 0 && count <= 9999) {
            frame.maxCount = count;
        } else {
            qCWarning(lcPlatformConfig) << "[coins] maxcount =" << max << "is no count from 0 to 9999 - keeping"
                                        << frame.maxCount;
        }
    }
    return frame;
}

QChar PlatformConfig::decimalSeparator() const
{
    const QString v = value("regional", "decimal", {});
    // Only a single character is accepted; anything else gives a comma.
    return v.size() == 1 ? v.at(0) : QLatin1Char(',');
}

QString PlatformConfig::shortDateFormat() const
{
    const QString v = value("regional", "shortdate", {});
    return v.isEmpty() ? QStringLiteral("dd/MM/yyyy") : v;
}

QString PlatformConfig::longTimeFormat() const
{
    const QString v = value("regional", "longtime", {});
    return v.isEmpty() ? QStringLiteral("HH:mm:ss") : v;
}

QString PlatformConfig::updateServer() const
{
    return value("update", "server", {});
}

QString PlatformConfig::updateUser() const
{
    return value("update", "user", QStringLiteral("actualizacion"));
}

QString PlatformConfig::updatePassword() const
{
    // Blanks may belong to a password: only the line end is dropped.
    const auto raw = m_document.value(QStringLiteral("update"), QStringLiteral("password"));
    // An absent key gives the built-in default; a key with an empty value gives an empty password.
    return raw ? *raw : QStringLiteral("pim840");
}

QString PlatformConfig::printServer() const
{
    return value("print", "server", QString());
}

QStringList PlatformConfig::printQueues() const
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // A blank or missing setting gives an empty list, meaning every queue.
    return value("print", "queues", QString()).split(separators, Qt::SkipEmptyParts);
}

QString PlatformConfig::updatePublicKey() const
{
    return pathValue("update", "publickey", QStringLiteral("ftp/release.pub"));
}

QString PlatformConfig::dataFolder() const
{
    // The empty default stays empty through absolute, so no data folder is set.
    return pathValue("install", "datafolder", {});
}

int PlatformConfig::updateRestartDelaySecs() const
{
    bool ok = false;
    const int secs = value("update", "restartdelay", {}).toInt(&ok);
    // Zero is allowed here; a negative value or a non-number gives 5.
    return ok && secs >= 0 ? secs : 5;
}

int PlatformConfig::ftpTimeoutSecs() const
{
    bool ok = false;
    const int secs = value("ftp", "timeout", {}).toInt(&ok);
    // 0 or a non-number gives 10, and 900 is capped to 600.
    if (!ok || secs < 1) {
        return 10;
    }
    return std::min(secs, 600);
}

QString PlatformConfig::ftpCaFile() const
{
    // A blank value stays empty, meaning the system's store.
    return absolute(value("ftp", "cafile", {}));
}

QString PlatformConfig::mailCaFile() const
{
    return pathValue("mail", "cafile", {});
}

QString PlatformConfig::mailRelay() const
{
    return value("mail", "relay", {});
}

int PlatformConfig::mailConnectTimeoutSecs() const
{
    bool ok = false;
    const int secs = value("mail", "connecttimeout", {}).toInt(&ok);
    // Zero and negative values fall back, as in the response timeout below.
    return ok && secs > 0 ? secs : 15;
}

int PlatformConfig::mailResponseTimeoutSecs() const
{
    bool ok = false;
    const int secs = value("mail", "responsetimeout", {}).toInt(&ok);
    return ok && secs > 0 ? secs : 60;
}

} // namespace tavolin
