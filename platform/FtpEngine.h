#pragma once

// The FTP client seam that both programs use.
//
// FtpEngine opens sessions; an FtpSession is one logged-in connection to one server, used by one
// thread at a time. Every call blocks until its command completes, fails or times out (the
// engine's connect and server-response timeouts bound each wait, so a silent server cannot hold a
// caller for longer). A session reconnects and logs in again by itself when the server has dropped
// an idle connection: callers never see that, except as a slower call.
//
// Paths on the server: a folder or file name is absolute ("/B1234/usuaris.ini") or relative to the
// current server folder; relative names may have several components ("usuaris.ini.lock/owner").
// Names with control characters are refused before anything is sent. Local names are plain names
// inside the local folder.
//
// Results: every call returns FtpStatus or FtpResult<T>. An FtpError carries a kind to branch on
// (NotFound, Refused, Timeout, ...), the server's last reply code and a text for the log.
// Downloads are written to a temporary file beside the target and renamed over it only when the
// transfer completed, so a failed download never replaces a good local file.
//
// Typical use:
//     auto session = engine.connect({server, user, password});
//     if (!session) { log(session.error().text); return; }
//     if (!session.value()->setServerDir(QStringLiteral("/B1234"))) { ... }
//     session.value()->setLocalDir(folder);
//     const FtpStatus got = session.value()->getFile(QStringLiteral("usuaris.ini"));

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace tavolin {

enum class FtpErrorKind {
    None,
    BadServer, // the server value is not "host" or "host:port"
    BadName, // a name with control characters, or an empty one
    Connect, // no connection could be made (refused, unknown host)
    Login, // user or password refused
    Tls, // the TLS handshake failed or the certificate was not trusted
    Timeout, // the server did not answer within the timeout
    NotFound, // no such file or folder on the server
    Refused, // the server refused the command (rights, already exists, cannot rename ...)
    Cut, // the connection or the transfer broke off
    Local, // a local file or folder could not be read or written
    Cancelled, // cancel() was called from another thread
    Protocol, // any other failure of the engine
};

struct FtpError
{
    FtpErrorKind kind = FtpErrorKind::None;
    int replyCode = 0; // the server's last reply code, 0 when there was none
    QString text;

    // A negative number per kind, stable across releases, for logs that print a code.
    int code() const { return -static_cast<int>(kind); }
};

// The fixed English text of an error code as code() gives it ("No such file or folder", ...).
QString ftpErrorText(int code);

class [[nodiscard]] FtpStatus
{
public:
    FtpStatus() = default;
    FtpStatus(FtpError error)
        : m_error(std::move(error))
    { }
    bool ok() const { return m_error.kind == FtpErrorKind::None; }
    explicit operator bool() const { return ok(); }
    const FtpError &error() const { return m_error; }

private:
    FtpError m_error;
};

template<typename T>
class [[nodiscard]] FtpResult
{
public:
    FtpResult(T value)
        : m_value(std::move(value))
    { }
    FtpResult(FtpError error)
        : m_error(std::move(error))
    { }
    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    T &value() { return *m_value; }
    const T &value() const { return *m_value; }
    const FtpError &error() const { return m_error; }
    FtpStatus status() const { return ok() ? FtpStatus() : FtpStatus(m_error); }

private:
    std::optional<T> m_value;
    FtpError m_error;
};

// A server as the settings name it: "host" or "host:port" (port 21 when absent); an IPv6 address
// with a port is written "[::1]:2121".
struct FtpServerAddress
{
    QString host;
    int port = 21;
};
FtpResult<FtpServerAddress> parseFtpServer(const QString &value);

struct FtpAccount
{
    QString server; // "host" or "host:port"
    QString user;
    QString password;
};

struct FtpFileInfo
{
    qint64 size = -1;
    QDateTime modified; // UTC, whole seconds; invalid when the server does not tell

    friend bool operator==(const FtpFileInfo &, const FtpFileInfo &) = default;
};

// The next name of `names`, from `start` on, that matches the wildcard `pattern` ('*' any run of
// characters, '?' one character, letters compared without regard to case). `next` is the index to
// go on from, 0 after the last name of the list; `name` is empty when nothing more matches.
struct FtpMatch
{
    QString name;
    int next = 0;
};
FtpMatch matchFtpFile(const QStringList &names, int start, const QString &pattern);
bool ftpWildcardMatches(const QString &pattern, const QString &name);

class FtpSession
{
public:
    virtual ~FtpSession() = default;

    // The server's greeting, without its reply code ("pyftpdlib 1.5.7 ready.").
    virtual QString serverText() const = 0;

    // Enters `folder` and reads the current folder back from the server (PWD). On failure the
    // current folder stays as it was.
    virtual FtpResult<QString> setServerDir(const QString &folder) = 0;
    // The server folder as last read back, always absolute.
    virtual QString serverDir() const = 0;

    // The local folder that getFile() writes to and putFile() reads from; it must exist.
    virtual FtpStatus setLocalDir(const QString &folder) = 0;
    virtual QString localDir() const = 0;

    // Copies one file between the two folders, keeping its name.
    virtual FtpStatus getFile(const QString &name) = 0;
    virtual FtpStatus putFile(const QString &name) = 0;
    // The same with any names; `localPath` is absolute or relative to the local folder.
    virtual FtpStatus download(const QString &remoteName, const QString &localPath) = 0;
    virtual FtpStatus upload(const QString &localPath, const QString &remoteName) = 0;
    // Small files straight to and from memory; a download larger than `maxBytes` fails (Local).
    virtual FtpResult<QByteArray> downloadBytes(const QString &remoteName, qint64 maxBytes = 16 << 20) = 0;
    virtual FtpStatus uploadBytes(const QByteArray &bytes, const QString &remoteName) = 0;

    // The names in the current server folder (NLST), in the server's order.
    virtual FtpResult<QStringList> listNames() = 0;
    // Size and modification time of a file (SIZE, MDTM); NotFound when it does not exist.
    virtual FtpResult<FtpFileInfo> fileInfo(const QString &name) = 0;

    virtual FtpStatus makeDir(const QString &name) = 0; // refused when it exists
    virtual FtpStatus removeDir(const QString &name) = 0; // the folder must be empty
    virtual FtpStatus removeFile(const QString &name) = 0;
    // RNFR/RNTO. Whether an existing `to` is replaced depends on the server.
    virtual FtpStatus rename(const QString &from, const QString &to) = 0;

    // Ends the call in progress on another thread with Cancelled, and every later call too.
    // Safe to call from any thread.
    virtual void cancel() = 0;
    // Says goodbye (QUIT) and closes the connection; later calls fail.
    virtual void close() = 0;
};

class FtpEngine
{
public:
    virtual ~FtpEngine() = default;
    // Connects and logs in. Safe to call from several threads at once; each session then belongs
    // to the thread that uses it.
    virtual FtpResult<std::unique_ptr<FtpSession>> connect(const FtpAccount &account) = 0;
    // Writes a line of the caller's own into the engine's log, when it keeps one.
    virtual void note(const QString &text) { Q_UNUSED(text); }
};

} // namespace tavolin
