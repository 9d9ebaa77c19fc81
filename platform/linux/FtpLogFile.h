#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

namespace tavolin {

// The FTP engine's own log ("ftpw_pgm.log", "get_pgm.log"): every command sent and reply
// received, with the argument of PASS masked. Shared by the sessions of one engine, from any
// thread. When the file grows past its limit it is renamed to "<name>.old" (replacing the one
// before) and a new one is started, so it never holds more than twice the limit.
class FtpLogFile
{
public:
    FtpLogFile(QString path, qint64 limitBytes);
    ~FtpLogFile();
    FtpLogFile(const FtpLogFile &) = delete;
    FtpLogFile &operator=(const FtpLogFile &) = delete;

    // `direction` is '>' for a command sent, '<' for a reply, '*' for the engine's own notes.
    void write(char direction, QByteArray text);

    const QString &path() const { return m_path; }

private:
    bool open();

    QString m_path;
    qint64 m_limit;
    std::mutex m_mutex;
    int m_fd = -1;
    qint64 m_size = 0;
};

// The line as it may be written to a log: the argument of a PASS command (or of ACCT, which
// carries a secret too) becomes "****".
QByteArray maskFtpSecrets(const QByteArray &line);

} // namespace tavolin
