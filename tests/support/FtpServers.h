#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tavolin::test {

// pyftpdlib on a free loopback port, serving a temporary folder of its own; started by start()
// and stopped by its process id when the object goes. Users: "rw" / "rw-secret" (every right),
// "ro" / "ro-secret" (read only). See tests/support/ftp_server.py for the fault modes.
class PyFtpServer
{
public:
    struct Options
    {
        double idleTimeoutSecs = 0; // 421 after this idle time; 0: the server's default (300 s)
        QStringList failOnce; // commands answered once with 421 and a closed connection
        qint64 cutAfterBytes = 0; // data transfers break after this many bytes; 0: never
        bool silent = false; // accepts connections and never answers
        QStringList extraNames; // added to every folder listing, though no such file exists
    };

    PyFtpServer();
    explicit PyFtpServer(Options options);
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer &) = delete;
    PyFtpServer &operator=(const PyFtpServer &) = delete;

    // Starts the server and waits until it listens; the error says why not.
    bool start(QString *error = nullptr);
    void stop();
    // Stops and continues the server process (SIGSTOP, SIGCONT): a server that hangs mid-session.
    bool pause();
    bool resume();

    int port() const { return m_port; }
    // "127.0.0.1:PORT", as a server setting names it.
    QString server() const;
    QString root() const { return m_root.path(); }
    QString filePath(const QString &relative) const { return m_root.filePath(relative); }
    bool write(const QString &relative, const QByteArray &contents) const;
    QByteArray read(const QString &relative) const;

private:
    Options m_options;
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// vsftpd in the foreground for FTPS: anonymous users, TLS required for login and data, TLS
// capped at 1.2 through a private OpenSSL configuration. The fixture makes a self-signed
// certificate for 127.0.0.1 with openssl; caFile() trusts it. Served folder: root(), with "pub"
// writable.
class VsftpdServer
{
public:
    VsftpdServer();
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer &) = delete;
    VsftpdServer &operator=(const VsftpdServer &) = delete;

    bool start(QString *error = nullptr);
    void stop();

    int port() const { return m_port; }
    QString server() const;
    QString root() const;
    QString caFile() const;
    // Another self-signed certificate: a CA that never signed the server's.
    QString otherCaFile() const;
    bool write(const QString &relative, const QByteArray &contents) const;

private:
    bool makeCertificate(const QString &name, QString *error) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();

} // namespace tavolin::test
