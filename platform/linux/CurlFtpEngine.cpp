/*
 * Carries out FTP sessions over libcurl. CurlFtpEngine::connect checks the account, builds a
 * CurlFtpSession and logs it in by reading back the login folder with PWD. Most session operations
 * resolve their name to an absolute server path, fill a Request and pass it through withRetry to
 * run, which calls perform. perform resets the session's single easy handle, sets options from the
 * settings and the request, and drives it on a private multi handle until it finishes, is
 * cancelled or fails. Static callbacks route server replies into m_replies and the greeting, body
 * bytes into the request's write sink, upload bytes from its read source, and trace lines to the
 * shared FtpLogFile. Downloads to disk go through PartialFile, which replaces the target only
 * after the whole body is written and synced.
 */
#include "platform/linux/CurlFtpEngine.h"

#include "platform/linux/FtpLogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcFtp, "tavolin.ftp")

namespace tavolin {

namespace {

// libcurl's global setup must happen once, before any handle is made; call_once makes repeated
// engine construction, even from several threads, run it only once, and the engine constructor
// calls it before any session exists.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, []() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// True for any C0 control code (below 0x20, which includes CR and LF) or DEL, since such text
// could split an FTP command line; resolve and connect refuse it. Characters at or above 0x80
// pass, and empty text gives false.
bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

// The reply code defaults to 0 for errors that did not come from a server reply; withRetry only
// reacts to 421.
FtpError makeError(FtpErrorKind kind, QString text, int reply = 0)
{
    return FtpError{kind, reply, std::move(text)};
}

// Maps a libcurl result to the error kinds callers see; any code not listed falls to Protocol. run
// overrides this with Cancelled once a cancel was requested, and with Local when the request's own
// write sink refused data.
FtpErrorKind kindOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return FtpErrorKind::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return FtpErrorKind::BadName;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
        return FtpErrorKind::Connect;
    case CURLE_LOGIN_DENIED:
        return FtpErrorKind::Login;
    case CURLE_OPERATION_TIMEDOUT:
        return FtpErrorKind::Timeout;
    case CURLE_REMOTE_ACCESS_DENIED: // CWD refused: the folder is not there for us
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
        return FtpErrorKind::NotFound;
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
        return FtpErrorKind::Refused;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
        return FtpErrorKind::Cut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return FtpErrorKind::Tls;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_FILESIZE_EXCEEDED:
        return FtpErrorKind::Local;
    case CURLE_ABORTED_BY_CALLBACK:
        return FtpErrorKind::Cancelled;
    default:
        return FtpErrorKind::Protocol;
    }
}

// The folder a 257 reply names: `257 "/a ""quoted"" b" is the current directory.`
std::optional<QString> parsePwdReply(const QByteArray &line)
{
    if (!line.startsWith("257")) {
        return std::nullopt;
    }
    const qsizetype open = line.indexOf('"');
    if (open < 0) {
        return std::nullopt;
    }
    QByteArray path;
    // Reads from the first quote: a doubled quote is one literal quote, and a single quote ends
    // the name, so the example above gives /a "quoted" b. A reply with no closing quote gives
    // nullopt, and readPwd then looks at earlier replies.
    for (qsizetype i = open + 1; i < line.size(); ++i) {
        if (line.at(i) == '"') {
            if (i + 1 < line.size() && line.at(i + 1) == '"') {
                path += '"';
                ++i;
                continue;
            }
            return QString::fromUtf8(path);
        }
        path += line.at(i);
    }
    return std::nullopt;
}

// 512 KiB, the size of both libcurl's receive buffer for downloads (set in perform) and
// PartialFile's gathering buffer.
constexpr long DownloadBufferBytes = 512 * 1024;

// A download's temporary file beside its target, renamed over the target only by commit().
class PartialFile
{
public:
    // The target is made absolute and encoded once. mkostemp replaces the six X's in place with a
    // unique suffix, so the temporary sits in the target's own folder and the rename in commit
    // stays within one file system. If creation fails, m_fd stays negative, isOpen is false and
    // nothing is reserved.
    explicit PartialFile(const QString &target)
        : m_target(QFile::encodeName(QFileInfo(target).absoluteFilePath()))
        , m_temp(m_target + ".part-XXXXXX")
    {
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        if (m_fd >= 0) {
            m_pending.reserve(DownloadBufferBytes);
        }
    }
    // Closes the descriptor unless commit already did, and removes the temporary unless commit
    // renamed it, so a failed, cancelled or retried download leaves the old target untouched and
    // no temporary behind.
    ~PartialFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_committed) {
            ::unlink(m_temp.constData());
        }
    }
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    QString errorText() const { return QString::fromLocal8Bit(std::strerror(m_errno)); }

    // libcurl hands the body over in pieces of at most 16 KiB: they are gathered into writes of
    // the download buffer's size.
    bool write(const char *data, size_t size)
    {
        // When the new piece would overflow the reserved capacity, the gathered bytes go out
        // first. For example, with 500 KiB gathered and a 16 KiB piece, 516 KiB exceeds 512 KiB,
        // so the 500 KiB are written and the piece starts a new batch.
        if (m_pending.size() + size > m_pending.capacity() && !flush()) {
            return false;
        }
        // A piece at least as large as the whole buffer is written straight through rather than
        // copied. The check above keeps the gathered size within the reserved capacity, so insert
        // never has to grow the vector.
        if (size >= m_pending.capacity()) {
            return writeAll(data, size);
        }
        m_pending.insert(m_pending.end(), data, data + size);
        return true;
    }

    // Writes what is still gathered.
    bool flush()
    {
        // The buffer is emptied even when the write failed, so stale bytes are not written again;
        // the error stays in m_errno for errorText. Flushing an empty buffer writes nothing and
        // succeeds.
        const bool written = writeAll(m_pending.data(), m_pending.size());
        m_pending.clear();
        return written;
    }

    // Order matters: flush, set the mode, fsync the data, close, rename, then fsync the folder, so
    // the rename only ever exposes fully written, synced data. m_fd becomes -1 after close even
    // when a step failed, so the destructor never closes it again.
    bool commit()
    {
        if (!flush()) {
            return false;
        }
        // An existing file keeps its mode; a new one is the kiosk user's alone.
        mode_t mode = 0600;
        struct stat existing
        { };
        if (::stat(m_target.constData(), &existing) == 0) {
            // Keeps the permission, setuid, setgid and sticky bits, not the file type bits.
            mode = existing.st_mode & 07777;
        }
        if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_errno = errno;
            m_fd = -1;
            return false;
        }
        m_fd = -1;
        if (::rename(m_temp.constData(), m_target.constData()) != 0) {
            m_errno = errno;
            return false;
        }
        // Set before the folder sync so the destructor no longer unlinks the temporary name, which
        // is now the target. The folder fsync makes the rename itself durable; its failure is
        // ignored because the file is already in place.
        m_committed = true;
        const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }

private:
    // Loops because write may store fewer bytes than asked. An interrupted call is retried; any
    // other error is kept in m_errno and stops the loop. A size of zero returns true at once.
    bool writeAll(const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                m_errno = errno;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    QByteArray m_target;
    QByteArray m_temp;
    // Body bytes gathered but not yet written; reserved to DownloadBufferBytes only when the file
    // opened.
    std::vector<char> m_pending;
    int m_fd = -1;
    // errno of the last failed system call, read by errorText.
    int m_errno = 0;
    bool m_committed = false;
};

// What one libcurl transfer does; every other option is the session's.
struct Request
{
    QString path; // absolute; a folder ends with '/'
    // No body is transferred: used when only the folder change and the quote or postquote commands
    // matter.
    bool nobody = false;
    // Asks libcurl to fetch the modification time, which fileInfo reads back.
    bool fileTime = false;
    // A names-only listing (NLST), used by listNames.
    bool listOnly = false;
    QList<QByteArray> quote; // raw commands sent before the folder is entered (never CWD)
    QList<QByteArray> postQuote; // raw commands sent after the transfer
    // Download sink: false stops the transfer with a write error.
    std::function<bool(const char *, size_t)> write;
    // Upload source: fills the buffer and returns the bytes written, 0 at the end,
    // CURL_READFUNC_ABORT on a read error.
    std::function<size_t(char *, size_t)> read;
    // Byte count announced before an upload; -1 leaves it unknown to libcurl.
    qint64 uploadSize = -1;
};

} // namespace

// One FTP login driven through a single easy handle on its own multi handle, with one libcurl
// transfer per operation. m_cancelled is the only atomic member; cancel only sets it and wakes the
// poll, so it can reach a transfer that is running.
class CurlFtpSession final : public FtpSession
{
public:
    // Credentials are kept as UTF-8 bytes because perform hands libcurl pointers into them. The
    // local folder starts as the process's current folder. If either handle cannot be made, its
    // pointer stays null and login and run return a Protocol error.
    CurlFtpSession(const CurlFtpSettings &settings, std::shared_ptr<FtpLogFile> log, const FtpServerAddress &address,
        const FtpAccount &account)
        : m_settings(settings)
        , m_log(std::move(log))
        , m_caFile(QFile::encodeName(settings.caFile))
        , m_user(account.user.toUtf8())
        , m_password(account.password.toUtf8())
        , m_localDir(QDir::currentPath())
    {
        // Host names in their ASCII form; IPv6 addresses in brackets.
        QByteArray host =
            address.host.contains(QLatin1Char(':')) ? '[' + address.host.toLatin1() + ']' : QUrl::toAce(address.host);
        if (host.isEmpty()) {
            host = address.host.toLatin1();
        }
        // No trailing slash here: urlOf appends the path part.
        m_baseUrl = "ftp://" + host + ':' + QByteArray::number(address.port);
        m_multi = curl_multi_init();
        m_easy = curl_easy_init();
    }

    ~CurlFtpSession() override { close(); }

    // The first transfer connects, logs in, fetches no body and sends PWD afterwards. readPwd
    // stores the answer in m_serverDir, so later relative names resolve against the real login
    // folder rather than '/'. onHeader collects the greeting during this transfer.
    FtpStatus login()
    {
        if (!m_multi || !m_easy) {
            return makeError(FtpErrorKind::Protocol, QStringLiteral("libcurl could not be set up"));
        }
        // The login folder, read back as the current folder.
        return withRetry([&]() -> FtpStatus {
            Request request;
            request.path = QString(); // the login folder itself: no CWD
            request.nobody = true;
            request.postQuote = {"PWD"};
            return readPwd(request, QStringLiteral("connecting"));
        });
    }

    // Greeting text gathered by onHeader from the 220 reply lines; empty before login.
    QString serverText() const override { return m_greeting; }

    // The folder is entered by a NOBODY transfer whose URL ends in it, and the PWD sent afterwards
    // reports where the server really is; m_serverDir takes that answer, not the resolved name. If
    // the folder cannot be entered, the transfer fails and m_serverDir keeps its old value. For
    // example, '../x' from /a/b resolves to /a/x.
    FtpResult<QString> setServerDir(const QString &folder) override
    {
        const auto path = resolve(folder);
        if (!path) {
            return badName(folder);
        }
        const FtpStatus status = withRetry([&]() -> FtpStatus {
            Request request;
            request.path = folderPath(*path);
            request.nobody = true;
            request.postQuote = {"PWD"};
            return readPwd(request, QStringLiteral("entering %1").arg(*path));
        });
        if (!status) {
            return status.error();
        }
        return m_serverDir;
    }

    QString serverDir() const override { return m_serverDir; }

    // A relative folder is taken from the current local folder. An empty name, or anything that is
    // not an existing folder, leaves it unchanged. The stored path is absolute and cleaned:
    // 'in/../out' from /home/k gives /home/k/out.
    FtpStatus setLocalDir(const QString &folder) override
    {
        const QFileInfo info(QDir(m_localDir).absoluteFilePath(folder));
        if (folder.isEmpty() || !info.isDir()) {
            return makeError(FtpErrorKind::Local, QStringLiteral("no local folder %1").arg(folder));
        }
        m_localDir = QDir::cleanPath(info.absoluteFilePath());
        return {};
    }

    QString localDir() const override { return m_localDir; }

    // Plain names only: a slash is refused so the file lands in the local folder under the same
    // name, while download itself accepts paths.
    FtpStatus getFile(const QString &name) override
    {
        if (name.contains(QLatin1Char('/'))) {
            return badName(name);
        }
        return download(name, name);
    }

    FtpStatus putFile(const QString &name) override
    {
        if (name.contains(QLatin1Char('/'))) {
            return badName(name);
        }
        return upload(name, name);
    }

    // The temporary file is made inside the attempt, so a 421 retry starts from an empty file, and
    // the first attempt's temporary is removed when its PartialFile goes out of scope. The flush
    // after run reports a failed final write before commit, whose own flush then has nothing left
    // to write.
    FtpStatus download(const QString &remoteName, const QString &localPath) override
    {
        const auto path = resolve(remoteName);
        if (!path || localPath.isEmpty()) {
            return badName(remoteName);
        }
        const QString target = QDir(m_localDir).absoluteFilePath(localPath);
        return withRetry([&]() -> FtpStatus {
            PartialFile partial(target);
            if (!partial.isOpen()) {
                return makeError(FtpErrorKind::Local,
                    QStringLiteral("cannot create a file beside %1: %2").arg(target, partial.errorText()));
            }
            Request request;
            request.path = *path;
            // A false return makes onWrite return 0, which libcurl reports as a write error; run
            // then reports Local because m_sinkRefused is set.
            request.write = [&](const char *data, size_t size) {
                return partial.write(data, size);
            };
            const FtpStatus status = run(request, QStringLiteral("downloading %1").arg(*path));
            if (!status) {
                return status;
            }
            if (!partial.flush()) {
                return makeError(
                    FtpErrorKind::Local, QStringLiteral("cannot write %1: %2").arg(target, partial.errorText()));
            }
            if (!partial.commit()) {
                return makeError(
                    FtpErrorKind::Local, QStringLiteral("cannot replace %1: %2").arg(target, partial.errorText()));
            }
            return {};
        });
    }

    // The file is opened afresh in each attempt, so a retry reads from its start. uploadSize is
    // the size at open time. A read error returns CURL_READFUNC_ABORT, which ends the transfer.
    FtpStatus upload(const QString &localPath, const QString &remoteName) override
    {
        const auto path = resolve(remoteName);
        if (!path || localPath.isEmpty()) {
            return badName(remoteName);
        }
        const QString source = QDir(m_localDir).absoluteFilePath(localPath);
        return withRetry([&]() -> FtpStatus {
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly)) {
                return makeError(
                    FtpErrorKind::Local, QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
            }
            Request request;
            request.path = *path;
            request.uploadSize = file.size();
            request.read = [&](char *buffer, size_t size) -> size_t {
                const qint64 n = file.read(buffer, static_cast<qint64>(size));
                return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
            };
            return run(request, QStringLiteral("uploading %1").arg(*path));
        });
    }

    // bytes is cleared at the start of each attempt so a retried transfer does not append to the
    // first one's partial body. A body larger than maxBytes makes the sink refuse and run reports
    // a Local error: with maxBytes 1000 and two 600-byte pieces, the second would make 1200 and
    // stops the transfer.
    FtpResult<QByteArray> downloadBytes(const QString &remoteName, qint64 maxBytes) override
    {
        const auto path = resolve(remoteName);
        if (!path) {
            return badName(remoteName);
        }
        QByteArray bytes;
        const FtpStatus status = withRetry([&]() -> FtpStatus {
            bytes.clear();
            Request request;
            request.path = *path;
            request.write = [&](const char *data, size_t size) {
                if (bytes.size() + qint64(size) > maxBytes) {
                    return false;
                }
                bytes.append(data, qsizetype(size));
                return true;
            };
            return run(request, QStringLiteral("downloading %1").arg(*path));
        });
        if (!status) {
            return status.error();
        }
        return bytes;
    }

    // offset lives inside the attempt, so a retry sends from the first byte. Each read copies the
    // smaller of libcurl's buffer and what is left, and returns 0 once the end is reached, which
    // ends the upload. For example, 40000 bytes with a 16384-byte buffer give reads of 16384,
    // 16384 and 7232, then 0.
    FtpStatus uploadBytes(const QByteArray &bytes, const QString &remoteName) override
    {
        const auto path = resolve(remoteName);
        if (!path) {
            return badName(remoteName);
        }
        return withRetry([&]() -> FtpStatus {
            qsizetype offset = 0;
            Request request;
            request.path = *path;
            request.uploadSize = bytes.size();
            request.read = [&](char *buffer, size_t size) -> size_t {
                const qsizetype n = std::min<qsizetype>(qsizetype(size), bytes.size() - offset);
                std::memcpy(buffer, bytes.constData() + offset, size_t(n));
                offset += n;
                return size_t(n);
            };
            return run(request, QStringLiteral("uploading %1").arg(*path));
        });
    }

    // Lists m_serverDir with NLST. The sink stops the transfer once 64 MiB have been gathered, and
    // run reports that as a Local error.
    FtpResult<QStringList> listNames() override
    {
        QByteArray listing;
        const FtpStatus status = withRetry([&]() -> FtpStatus {
            listing.clear();
            Request request;
            request.path = folderPath(m_serverDir);
            request.listOnly = true;
            request.write = [&](const char *data, size_t size) {
                listing.append(data, qsizetype(size));
                return listing.size() < (64 << 20);
            };
            return run(request, QStringLiteral("listing %1").arg(m_serverDir));
        });
        if (!status) {
            return status.error();
        }
        QStringList names;
        // Lines are split on LF with a trailing CR removed, only the part after the last slash is
        // kept ('pub/a.txt' becomes 'a.txt'), and empty lines are dropped.
        for (QByteArray line : listing.split('\n')) {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            // Some servers answer NLST with paths.
            const qsizetype slash = line.lastIndexOf('/');
            if (slash >= 0) {
                line = line.mid(slash + 1);
            }
            if (!line.isEmpty()) {
                names.append(QString::fromUtf8(line));
            }
        }
        return names;
    }

    // A NOBODY transfer with FILETIME asks for the size and modification time; libcurl reports -1
    // for a value the server did not give. A size of -1 is passed on as it is; a negative time
    // gives an invalid QDateTime. Times are read as UTC seconds.
    FtpResult<FtpFileInfo> fileInfo(const QString &name) override
    {
        const auto path = resolve(name);
        if (!path) {
            return badName(name);
        }
        FtpFileInfo info;
        const FtpStatus status = withRetry([&]() -> FtpStatus {
            Request request;
            request.path = *path;
            request.nobody = true;
            request.fileTime = true;
            const FtpStatus s = run(request, QStringLiteral("asking for %1").arg(*path));
            if (!s) {
                return s;
            }
            curl_off_t size = -1;
            curl_off_t time = -1;
            curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
            curl_easy_getinfo(m_easy, CURLINFO_FILETIME_T, &time);
            info.size = size;
            info.modified = time >= 0 ? QDateTime::fromSecsSinceEpoch(time, Qt::UTC) : QDateTime();
            return {};
        });
        if (!status) {
            return status.error();
        }
        return info;
    }

    // Each sends its verb with the absolute path before libcurl enters the current folder; see
    // command.
    FtpStatus makeDir(const QString &name) override { return command("MKD", name); }
    FtpStatus removeDir(const QString &name) override { return command("RMD", name); }
    FtpStatus removeFile(const QString &name) override { return command("DELE", name); }

    // Both names must resolve, and the error names the first one refused. RNFR and RNTO go as two
    // quote commands in one NOBODY transfer on the current folder, so the server's refusal of
    // either one ends the transfer with a quote error.
    FtpStatus rename(const QString &from, const QString &to) override
    {
        const auto source = resolve(from);
        const auto target = resolve(to);
        if (!source || !target) {
            return badName(source ? to : from);
        }
        return withRetry([&]() -> FtpStatus {
            Request request;
            request.path = folderPath(m_serverDir);
            request.nobody = true;
            request.quote = {"RNFR " + source->toUtf8(), "RNTO " + target->toUtf8()};
            return run(request, QStringLiteral("renaming %1 to %2").arg(*source, *target));
        });
    }

    // Sets the flag that onProgress, perform's loop, run and withRetry all read, and wakes
    // curl_multi_poll so the loop sees it without waiting out its second. The flag is never
    // cleared, so every later operation on this session fails as Cancelled.
    void cancel() override
    {
        m_cancelled = true;
        if (m_multi) {
            curl_multi_wakeup(m_multi);
        }
    }

    // Nulling both pointers makes later operations fail in run with "the session is closed", and
    // makes the destructor's call to close have no effect.
    void close() override
    {
        // Cleaning up the multi handle closes the connection, with a QUIT when it is still alive.
        if (m_easy) {
            curl_easy_cleanup(m_easy);
            m_easy = nullptr;
        }
        if (m_multi) {
            curl_multi_cleanup(m_multi);
            m_multi = nullptr;
        }
    }

private:
    static FtpError badName(const QString &name)
    {
        return makeError(FtpErrorKind::BadName, QStringLiteral("refused name \"%1\"").arg(name));
    }

    // Absolute, normalised server path of a name; nullopt for a name that must not be sent.
    std::optional<QString> resolve(const QString &name) const
    {
        if (name.isEmpty() || hasControlCharacters(name)) {
            return std::nullopt;
        }
        // A relative name is joined to m_serverDir before cleaning: with m_serverDir /a/b,
        // 'c/../d' becomes /a/b/d. Any leading '/..' that cleanPath leaves is then removed, so the
        // result never names a folder above the root.
        QString path = name.startsWith(QLatin1Char('/')) ? name : m_serverDir + QLatin1Char('/') + name;
        path = QDir::cleanPath(path);
        while (path.startsWith(QLatin1String("/.."))) {
            path = path.mid(3);
        }
        if (!path.startsWith(QLatin1Char('/'))) {
            path.prepend(QLatin1Char('/'));
        }
        return path;
    }

    // The trailing slash makes urlOf end in '/', which libcurl takes as a folder to enter rather
    // than a file to fetch.
    static QString folderPath(const QString &path)
    {
        return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    }

    // The URL of an absolute path: "%2F" makes libcurl start from the root, not the login folder;
    // each component is encoded so that no name can change the URL's meaning. An empty path is
    // the login folder.
    QByteArray urlOf(const QString &path) const
    {
        if (path.isEmpty()) {
            return m_baseUrl + '/';
        }
        // For example, /pub/a b/ splits into '', 'pub', 'a b' and ''; the first empty part is
        // skipped and the last leaves a final slash, giving base + /%2Fpub/a%20b/. The root '/'
        // gives just base + /%2F.
        QByteArray url = m_baseUrl + "/%2F";
        const QStringList parts = path.split(QLatin1Char('/'));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            url += QUrl::toPercentEncoding(parts.at(i));
            if (i + 1 < parts.size()) {
                url += '/';
            }
        }
        return url;
    }

    // The verb runs as a quote command with the absolute resolved path as argument, so it does not
    // depend on which folder libcurl last entered; a refusal comes back as a quote error.
    FtpStatus command(const char *verb, const QString &name)
    {
        const auto path = resolve(name);
        if (!path) {
            return badName(name);
        }
        return withRetry([&]() -> FtpStatus {
            Request request;
            request.path = folderPath(m_serverDir);
            request.nobody = true;
            request.quote = {QByteArray(verb) + ' ' + path->toUtf8()};
            return run(request, QStringLiteral("%1 %2").arg(QLatin1String(verb), *path));
        });
    }

    // Replies are searched newest first, so the PWD reply sent after the transfer wins over any
    // earlier 257 reply in the same transfer.
    FtpStatus readPwd(const Request &request, const QString &what)
    {
        const FtpStatus status = run(request, what);
        if (!status) {
            return status;
        }
        for (auto it = m_replies.crbegin(); it != m_replies.crend(); ++it) {
            if (const auto folder = parsePwdReply(*it)) {
                m_serverDir = *folder;
                return {};
            }
        }
        return makeError(FtpErrorKind::Protocol, QStringLiteral("%1: the server did not tell its folder").arg(what));
    }

    // Runs `attempt` again, once, when the server answered 421 (it closed the connection, for
    // example after an idle time): the next attempt connects and logs in afresh.
    template<typename Attempt>
    FtpStatus withRetry(Attempt &&attempt)
    {
        FtpStatus status = attempt();
        // Only reply 421 triggers a retry, and not after a cancel; the second result is returned
        // whatever it is, so there are at most two attempts. Each attempt lambda resets its own
        // captured state because both runs share it.
        if (!status && status.error().replyCode == 421 && !m_cancelled) {
            if (m_log) {
                m_log->write('*', "the server closed the connection (421); trying once more");
            }
            status = attempt();
        }
        return status;
    }

    // The error text joins libcurl's message for the code, the error buffer's detail when it adds
    // something, and the last server reply when the response code is 400 or more, for example
    // "downloading /x: <libcurl message> - 550 No such file". The reply number is kept in the
    // error so withRetry can spot 421.
    FtpStatus run(const Request &request, const QString &what)
    {
        if (!m_multi || !m_easy) {
            return makeError(FtpErrorKind::Protocol, QStringLiteral("%1: the session is closed").arg(what));
        }
        if (m_cancelled) {
            return makeError(FtpErrorKind::Cancelled, QStringLiteral("%1: cancelled").arg(what));
        }
        const CURLcode code = perform(request);
        if (code == CURLE_OK) {
            return {};
        }
        long reply = 0;
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &reply);
        QString text = what + QStringLiteral(": ") + QString::fromUtf8(curl_easy_strerror(code));
        if (m_errorBuffer[0] != '\0' && std::strcmp(m_errorBuffer, curl_easy_strerror(code)) != 0) {
            text += QStringLiteral(" (") + QString::fromUtf8(m_errorBuffer) + QLatin1Char(')');
        }
        if (!m_replies.isEmpty() && reply >= 400) {
            text += QStringLiteral(" - ") + QString::fromUtf8(m_replies.last());
        }
        // A cancel turns any failure into Cancelled; a write error caused by the request's own
        // sink is Local, whatever kindOf would give.
        FtpErrorKind kind = m_cancelled ? FtpErrorKind::Cancelled : kindOf(code);
        if (code == CURLE_WRITE_ERROR && m_sinkRefused) {
            kind = FtpErrorKind::Local;
        }
        qCDebug(lcFtp).noquote() << text;
        return makeError(kind, text, int(reply));
    }

    // Resets the easy handle so no option from the previous request carries over, then sets the
    // shared options and the request's own. m_request points at the caller's request for the
    // callbacks and is cleared before returning. The quote lists are freed only after the handle
    // has left the multi handle, since libcurl reads them during the transfer.
    CURLcode perform(const Request &request)
    {
        CURL *e = m_easy;
        curl_easy_reset(e);
        m_replies.clear();
        m_errorBuffer[0] = '\0';
        m_sinkRefused = false;
        m_request = &request;

        const QByteArray url = urlOf(request.path);
        // A setting of zero or less becomes one second. For example, timeoutSecs 30 gives 30 s to
        // connect, 30 s per reply, a data connection below 1 byte/s for 30 s given up, and 30000
        // ms to accept.
        const long timeout = std::max(1, m_settings.timeoutSecs);
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        // Only ftp is allowed, so no URL can make libcurl use another protocol.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(e, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
        // A data connection that stops moving is given up after the same time.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000);
        // TLS is used when the server accepts AUTH TLS and plain FTP otherwise; with TLS, the
        // certificate and host name are checked, against caFile when it is set.
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        curl_easy_setopt(e, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_settings.caFile.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, m_caFile.constData());
        }
        // One CWD to the whole folder, then the file command; with the %2F prefix that folder is
        // absolute. No missing folder is created on upload.
        curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(e, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlFtpSession::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlFtpSession::onWrite);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        // Progress callbacks are turned on so onProgress can abort a cancelled transfer.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &CurlFtpSession::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        if (m_log) {
            curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
            curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &CurlFtpSession::onDebug);
            curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
        }
        // Only options the request asks for are set; the reset above has returned the rest to
        // libcurl's defaults.
        if (request.nobody) {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        }
        if (request.fileTime) {
            curl_easy_setopt(e, CURLOPT_FILETIME, 1L);
        }
        if (request.listOnly) {
            curl_easy_setopt(e, CURLOPT_DIRLISTONLY, 1L);
        }
        if (request.write) {
            // Fewer, larger reads and writes per download: libcurl's default buffer is 16 KiB.
            curl_easy_setopt(e, CURLOPT_BUFFERSIZE, DownloadBufferBytes);
        }
        if (request.read) {
            curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &CurlFtpSession::onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, this);
            // An upload size of -1 tells libcurl the size is unknown.
            curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.uploadSize));
        }
        auto toList = [](const QList<QByteArray> &commands) {
            curl_slist *list = nullptr;
            for (const QByteArray &c : commands) {
                list = curl_slist_append(list, c.constData());
            }
            return list;
        };
        curl_slist *quote = toList(request.quote);
        curl_slist *postQuote = toList(request.postQuote);
        if (quote) {
            curl_easy_setopt(e, CURLOPT_QUOTE, quote);
        }
        if (postQuote) {
            curl_easy_setopt(e, CURLOPT_POSTQUOTE, postQuote);
        }

        CURLcode result = CURLE_FAILED_INIT;
        // If the handle cannot be added, result stays CURLE_FAILED_INIT and nothing is sent.
        if (curl_multi_add_handle(m_multi, e) == CURLM_OK) {
            bool done = false;
            while (!done) {
                // A server reply can move the transfer to a step that opens a new socket (the
                // data connection after EPSV) without libcurl asking to be called again: the poll
                // then has nothing to wake it and sleeps its whole timeout. So perform again at
                // once while replies keep arriving.
                int running = 0;
                quint64 repliesBefore = 0;
                CURLMcode performed = CURLM_OK;
                do {
                    repliesBefore = m_replyEvents;
                    performed = curl_multi_perform(m_multi, &running);
                } while (performed == CURLM_OK && running > 0 && m_replyEvents != repliesBefore);
                if (performed != CURLM_OK) {
                    break;
                }
                int queued = 0;
                // Messages are drained each round; only the DONE message for this handle ends the
                // loop, with its result.
                while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
                    if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
                        result = message->data.result;
                        done = true;
                    }
                }
                // running reaching 0 without a DONE for this handle leaves result at
                // CURLE_FAILED_INIT.
                if (done || running == 0) {
                    break;
                }
                // A cancel seen between waits stops the loop even before libcurl has called
                // onProgress; removing the handle below ends the transfer.
                if (m_cancelled) {
                    result = CURLE_ABORTED_BY_CALLBACK;
                    break;
                }
                // libcurl shortens the wait to its own next timeout.
                if (curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
                    break;
                }
            }
            curl_multi_remove_handle(m_multi, e);
        }
        curl_slist_free_all(quote);
        curl_slist_free_all(postQuote);
        m_request = nullptr;
        return result;
    }

    // Counts every call, replies or not, for perform's loop. The greeting is gathered from 220
    // lines until one has a space after the code, which ends a multi-line reply: '220-Welcome'
    // then '220 Ready' give "Welcome Ready". m_greetingDone is never reset, so only the first
    // greeting is kept. Returning the full size tells libcurl the data was taken.
    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *session = static_cast<CurlFtpSession *>(self);
        ++session->m_replyEvents;
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        // Only server replies ("NNN text" or "NNN-text"); libcurl also passes made-up headers.
        if (line.size() >= 3 && std::isdigit(uchar(line.at(0))) && std::isdigit(uchar(line.at(1))) &&
            std::isdigit(uchar(line.at(2)))) {
            session->m_replies.append(line);
            if (line.startsWith("220") && !session->m_greetingDone) {
                const QByteArray text = line.mid(4).trimmed();
                if (!text.isEmpty()) {
                    if (!session->m_greeting.isEmpty()) {
                        session->m_greeting += QLatin1Char(' ');
                    }
                    session->m_greeting += QString::fromUtf8(text);
                }
                // A bare '220' with nothing after it also ends the greeting.
                session->m_greetingDone = line.size() < 4 || line.at(3) == ' ';
            }
        }
        return size * count;
    }

    // Returning fewer bytes than given, here 0, makes libcurl stop with CURLE_WRITE_ERROR;
    // m_sinkRefused lets run tell this apart from libcurl's own write errors.
    static size_t onWrite(char *data, size_t size, size_t count, void *self)
    {
        auto *session = static_cast<CurlFtpSession *>(self);
        const size_t bytes = size * count;
        if (!session->m_request || !session->m_request->write) {
            return bytes; // headers of a NOBODY request, or nothing wanted
        }
        if (!session->m_request->write(data, bytes)) {
            session->m_sinkRefused = true;
            return 0;
        }
        return bytes;
    }

    // Returning 0 ends the upload; without a source there is nothing to send.
    static size_t onRead(char *buffer, size_t size, size_t count, void *self)
    {
        auto *session = static_cast<CurlFtpSession *>(self);
        if (!session->m_request || !session->m_request->read) {
            return 0;
        }
        return session->m_request->read(buffer, size * count);
    }

    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK; libcurl calls this
    // regularly even while no data moves.
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurlFtpSession *>(self)->m_cancelled ? 1 : 0;
    }

    // Installed only when a log exists, so m_log is set here. Informational text, incoming replies
    // and outgoing commands are written line by line, marked '*', '<' and '>'; data and TLS
    // traffic are skipped, and blank lines dropped.
    static int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *self)
    {
        auto *session = static_cast<CurlFtpSession *>(self);
        char direction = 0;
        switch (type) {
        case CURLINFO_TEXT:
            direction = '*';
            break;
        case CURLINFO_HEADER_IN:
            direction = '<';
            break;
        case CURLINFO_HEADER_OUT:
            direction = '>';
            break;
        default:
            return 0;
        }
        for (const QByteArray &line : QByteArray(data, qsizetype(size)).split('\n')) {
            if (!line.trimmed().isEmpty()) {
                session->m_log->write(direction, line);
            }
        }
        return 0;
    }

    const CurlFtpSettings m_settings;
    std::shared_ptr<FtpLogFile> m_log;
    QByteArray m_caFile;
    QByteArray m_baseUrl;
    QByteArray m_user;
    QByteArray m_password;
    QString m_serverDir = QStringLiteral("/");
    QString m_localDir;
    QString m_greeting;
    bool m_greetingDone = false;
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    std::atomic<bool> m_cancelled{false};
    // Server reply lines of the current transfer, cleared by perform and read by run and readPwd.
    QList<QByteArray> m_replies;
    // libcurl writes its detailed message here; emptied before each transfer.
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    bool m_sinkRefused = false;
    // The request being performed, for the static callbacks; null between transfers.
    const Request *m_request = nullptr;
    quint64 m_replyEvents = 0; // header callbacks so far: tells whether a perform read a reply
};

// The log file is created only when a path is configured, and this one FtpLogFile is shared by
// every session the engine makes.
CurlFtpEngine::CurlFtpEngine(CurlFtpSettings settings)
    : m_settings(std::move(settings))
{
    initCurl();
    if (!m_settings.logFile.isEmpty()) {
        m_log = std::make_shared<FtpLogFile>(m_settings.logFile, m_settings.logLimitBytes);
    }
}

CurlFtpEngine::~CurlFtpEngine() = default;

// Writes caller text to the log marked '#'; without a log it does nothing.
void CurlFtpEngine::note(const QString &text)
{
    if (m_log) {
        m_log->write('#', text.toUtf8());
    }
}

// Checks the address and the credentials before any network traffic, then builds the session and
// logs in. On failure the session is destroyed here, which closes its handles, and only the error
// is returned. The log line names host, port and user, not the password.
FtpResult<std::unique_ptr<FtpSession>> CurlFtpEngine::connect(const FtpAccount &account)
{
    const auto address = parseFtpServer(account.server);
    if (!address) {
        return address.error();
    }
    // A line break in a user name or password would end the command and start another.
    if (hasControlCharacters(account.user) || hasControlCharacters(account.password)) {
        return makeError(FtpErrorKind::BadName, QStringLiteral("the FTP user or password holds control characters"));
    }
    auto session = std::make_unique<CurlFtpSession>(m_settings, m_log, address.value(), account);
    if (m_log) {
        m_log->write('*',
            QStringLiteral("connecting to %1:%2 as %3")
                .arg(address.value().host)
                .arg(address.value().port)
                .arg(account.user)
                .toUtf8());
    }
    const FtpStatus status = session->login();
    if (!status) {
        qCInfo(lcFtp).noquote() << status.error().text;
        return status.error();
    }
    return std::unique_ptr<FtpSession>(std::move(session));
}

} // namespace tavolin
