#pragma once

#include "platform/FtpEngine.h"

#include <memory>

namespace tavolin {

class FtpLogFile;
class PlatformConfig;

struct CurlFtpSettings
{
    int timeoutSecs = 10; // for connecting, for every server reply and for a stalled transfer
    QString caFile; // certificates that verify the server; empty: the system's trust store
    QString logFile; // the engine's log; empty: none
    qint64 logLimitBytes = 1 << 20;
};

// The FTP engine on libcurl. Each session drives one easy handle through a multi handle that
// lives as long as the session: the connection stays open between calls (and libcurl 7.88 stalls
// small transfers on a reused connection for a second when each call runs its own easy perform).
// TLS is used whenever the server offers it (AUTH TLS), and then the certificate must verify.
// Folders are entered through the URL path and read back with PWD; no CWD is ever sent as a raw
// command, which would leave libcurl wrong about the current folder.
class CurlFtpEngine final : public FtpEngine
{
public:
    explicit CurlFtpEngine(CurlFtpSettings settings);
    ~CurlFtpEngine() override;

    FtpResult<std::unique_ptr<FtpSession>> connect(const FtpAccount &account) override;
    void note(const QString &text) override;

    const CurlFtpSettings &settings() const { return m_settings; }

private:
    CurlFtpSettings m_settings;
    std::shared_ptr<FtpLogFile> m_log;
};

// The settings of the platform file, logging to `logFileName` in the controller's folder.
CurlFtpSettings ftpSettings(const PlatformConfig &config, const QString &logFileName);

} // namespace tavolin
