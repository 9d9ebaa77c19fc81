#pragma once

#include "common/IniFile.h"
#include "kiosk/CoinMessages.h"
#include "platform/ProcessTable.h"

#include <QString>
#include <QStringList>

namespace tavolin {

// tavolin-platform.ini beside the program: every Linux-specific choice, each with a default.
// A missing file means all defaults. Read once, through the INI accessor, at construction.
// Values are trimmed; a folder or file setting that is blank falls back to its default, and a
// relative one is taken from the controller's folder. A command set to an empty value is
// switched off (not configured).
class PlatformConfig
{
public:
    static constexpr const char *FileName = "tavolin-platform.ini";

    // `controllerFolder` is the folder of the executable (the folder holding the file).
    explicit PlatformConfig(const QString &controllerFolder);

    const QString &controllerFolder() const { return m_controllerFolder; }
    const QString &filePath() const { return m_file; }

    // "COM1" -> [serial] COM1 (default /dev/ttyS0, "COMn" -> /dev/ttyS<n-1>); a name that is
    // already a path stays as it is.
    QString serialDevice(const QString &portName) const;

    QString documentsFolder() const;
    QString desktopFolder() const;
    QString mediaFolder() const; // stands in for the installation CD folder
    QString cdBurnFolder() const;
    // [cdburn] target: empty (the first drive a scan finds), a drive such as /dev/sr0, or
    // "stdio:PATH", an image file (a relative PATH is taken from the controller's folder).
    QString cdBurnTarget() const;
    // [cdburn] capacity in MiB: the most an image target takes (default 703, an 80-minute CD-R;
    // 0: no limit but the disk's).
    qint64 cdImageCapacityBytes() const;
    QString policiesFile() const;
    // [folders] profiles: where the browser's per-session profile folders are made (default: the
    // controller's folder + "profiles"). Only folders named like a profile are ever removed there.
    QString profilesFolder() const;
    // [folders] wipe: further folders the session end empties and files it removes, as words
    // (quotes keep blanks); a blank value lists none. Default: the XDG download folder, the
    // thumbnail cache and the recent-files list.
    QStringList wipeList() const;

    QString browserCommand() const;
    QString fileManagerCommand() const;
    QString volumeCommand() const;
    QString editorCommand() const;
    QString internetOptionsCommand() const;
    QString slideshowCommand() const;
    QStringList slideshowProcesses() const; // comma- or blank-separated names
    // The processes the slide-show command starts on its way to slideshowProcesses().
    QStringList slideshowHelpers() const;
    QString cdBurnerCommand() const;
    QString watchdogProgram() const;
    QString siblingProgram() const;

    QString rebootCommand() const;
    QString mapShareCommand() const; // %1 drive or mount point, %2 share
    QString unmapShareCommand() const; // %1 drive or mount point; empty by default

    ProcessScope processScope() const;
    // [process] keep: the programs of the kiosk user's own desktop session (window manager,
    // session bus, sound server), which the user scope never ends.
    QStringList sessionPrograms() const;
    // [process] watch: "end" (default) lets the process watch end what it finds; "log" has it only
    // log what it would end, to try a list of allowed programs out (and for test rigs, whose
    // servers run as children of the test).
    bool processWatchEnds() const;
    // [process] interpreters: programs named by their script (programnames::programName).
    QStringList interpreters() const;

    // [coins] first, last: the first and the sixth byte of every acceptor message, as one
    // character or as 0x and two hexadecimal digits; empty means any byte. maxcount: the largest
    // count one message may carry (default CoinFrame::DefaultMaxCount).
    CoinFrame coinFrame() const;

    QChar decimalSeparator() const;
    QString shortDateFormat() const;
    QString longTimeFormat() const;

    // The CUPS server of the print queues (empty: the CUPS default) and the queues watched
    // (empty: all of them).
    QString printServer() const;
    QStringList printQueues() const;

    QString updateServer() const;
    QString updateUser() const;
    QString updatePassword() const;
    QString updatePublicKey() const; // absolute path
    // Seconds the updater waits between a verified release and the restart (5 by default).
    int updateRestartDelaySecs() const;

    // [install] datafolder: where a packaged kiosk keeps what it writes, because the program's own
    // folder belongs to the package (absolute path); empty: the program's folder itself.
    QString dataFolder() const;

    // Seconds an FTP connection may wait for a connection, a reply or a stalled transfer.
    int ftpTimeoutSecs() const;
    // Certificates that verify FTP servers offering TLS (absolute path); empty: the system's store.
    QString ftpCaFile() const;
    QString mailCaFile() const; // absolute path; empty: the system's certificate authorities only
    QString mailRelay() const; // host[:port] for mail that names no server; empty: MX lookup
    int mailConnectTimeoutSecs() const;
    int mailResponseTimeoutSecs() const;

private:
    QStringList listValue(const char *section, const char *key, const QStringList &defaultValue) const;
    QString value(const char *section, const char *key, const QString &defaultValue) const;
    // A path setting: blank means the default, a relative path is resolved in the controller's folder.
    QString pathValue(const char *section, const char *key, const QString &defaultValue) const;
    QString absolute(const QString &path) const;

    QString m_controllerFolder;
    QString m_file;
    IniDocument m_document;
};

} // namespace tavolin
