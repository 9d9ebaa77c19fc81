#pragma once

#include "platform/FtpEngine.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavolin {

class PlatformConfig;
class Shell;
class TfrmMissatge;

// The updater's main form, never seen: it holds the working values as field texts and runs the
// update when shown. The run fetches the version file; when it differs from the installed
// version, it fetches the release into a staging folder, verifies it against its signed
// manifest, makes it current, records the offered version in "ver.ini" and restarts the computer
// once no paid session is running. Any failure leaves the current release, "ver.ini" and the
// computer as they were, and says why in the log.
class TGETPRO final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        FtpEngine &ftp;
        Shell &shell;
        const PlatformConfig &config;
    };

    // `updaterFolder` holds "configftp.ini", "ver.ini" and the release folders;
    // `controllerFolder` holds "infoTavolin.ini".
    TGETPRO(
        const QString &updaterFolder, const QString &controllerFolder, Services services, QWidget *parent = nullptr);
    ~TGETPRO() override;

    QLineEdit *eServer = nullptr;
    QLineEdit *eUser = nullptr;
    QLineEdit *ePass = nullptr;
    QLineEdit *eServerDir = nullptr;
    QLineEdit *eLocalDir = nullptr;
    QLineEdit *eFilename = nullptr;
    QPlainTextEdit *eMessage = nullptr;
    QPushButton *cConnect = nullptr;
    QPushButton *cDownload = nullptr;

    void setBanner(TfrmMissatge *banner) { m_banner = banner; }

    void FormCreate();
    // The whole update run; emits finished() at its end.
    void FormShow();
    void cConnectClick();
    // Downloads the files of the server folder that match eFilename into eLocalDir. Returns how
    // many, or nothing when it stopped on an error.
    std::optional<int> cDownloadClick();

    bool connected() const { return m_connected; }
    // Seconds between two looks at the terminal's credit while a paid session runs.
    int idleCheckSecs = 2;

Q_SIGNALS:
    void finished();

private:
    enum class Target { VersionFile, Release };

    void log(const QString &line);
    void logError(const FtpError &error);
    // Waits `ms` with the event loop running, so the banner keeps its place on top.
    void pause(int ms);
    std::optional<QString> fetchVersionFile();
    bool fetchRelease(const QString &version);
    bool downloadOne(const QString &name);
    void restartWhenIdle();
    bool terminalIdle() const;
    void end();

    QString m_updaterFolder;
    QString m_controllerFolder;
    Services m_services;
    TfrmMissatge *m_banner = nullptr;
    std::unique_ptr<FtpSession> m_session;
    bool m_connected = false;
    bool m_connectFailed = false;
    Target m_target = Target::VersionFile;
    QString m_versionPattern;
    QString m_releasePattern;
    QStringList m_downloaded;
};

} // namespace tavolin
