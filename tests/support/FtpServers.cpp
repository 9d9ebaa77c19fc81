/*
 * Runs FTP servers on the loopback interface as child processes for tests. PyFtpServer starts a
 * Python script with optional fault switches and learns its port from the first line the script
 * prints; it can be frozen and thawed by signal. VsftpdServer makes self-signed certificates with
 * openssl, writes a TLS-only anonymous configuration on a port it picks itself, and waits until a
 * connect succeeds, trying new ports up to five times. Both servers are stopped by stopProcess
 * when they are destroyed.
 */
#include "support/FtpServers.h"

#include "support/TestFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavolin::test {

namespace {

// Bounds each startup wait: starting a process, the first line, the openssl run and listening.
constexpr int StartMsecs = 20000;

// A null error pointer drops the text; the caller still gets false.
void fail(QString *error, const QString &text)
{
    if (error) {
        *error = text;
    }
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Stops a process the fixture started, by its own id: a polite signal first.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Binding port 0 lets the kernel choose a free port, which is read back and released; the port is
// unclaimed only until another program binds it, and 0 means no port was found.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

PyFtpServer::PyFtpServer()
    : PyFtpServer(Options())
{ }

PyFtpServer::PyFtpServer(Options options)
    : m_options(std::move(options))
{ }

PyFtpServer::~PyFtpServer()
{
    stop();
}

// Gives port 0 until start() has read the real port.
QString PyFtpServer::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool PyFtpServer::start(QString *error)
{
    if (!m_root.isValid()) {
        fail(error, QStringLiteral("no temporary folder"));
        return false;
    }
    QStringList arguments{
        sourceDir() + QStringLiteral("/tests/support/ftp_server.py"), QStringLiteral("--root"), m_root.path()};
    // Only options that are set are passed on: positive numbers and non-empty lists.
    if (m_options.idleTimeoutSecs > 0) {
        arguments << QStringLiteral("--idle-timeout") << QString::number(m_options.idleTimeoutSecs);
    }
    for (const QString &command : m_options.failOnce) {
        arguments << QStringLiteral("--fail-once") << command;
    }
    if (m_options.cutAfterBytes > 0) {
        arguments << QStringLiteral("--cut-after") << QString::number(m_options.cutAfterBytes);
    }
    for (const QString &name : m_options.extraNames) {
        arguments << QStringLiteral("--extra-name") << name;
    }
    if (m_options.silent) {
        arguments << QStringLiteral("--silent");
    }
    // Debian's Python, which sees python3-pyftpdlib whatever python3 comes first on PATH.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(StartMsecs)) {
        fail(error, QStringLiteral("python3 did not start: %1").arg(m_process.errorString()));
        return false;
    }
    // The whole wait for a first line is bounded by one deadline; if the script exits or the
    // deadline passes, its standard error goes into the message.
    const QDeadlineTimer deadline(StartMsecs);
    while (!m_process.canReadLine()) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning) {
            fail(error,
                QStringLiteral("the FTP server did not start: %1")
                    .arg(QString::fromLocal8Bit(m_process.readAllStandardError())));
            stopProcess(m_process);
            return false;
        }
        // At least 1 ms, so an expired deadline never becomes a zero or negative wait.
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("port ")) {
        fail(error, QStringLiteral("unexpected first line from the FTP server: %1").arg(QString::fromUtf8(line)));
        stopProcess(m_process);
        return false;
    }
    // "port 2121" gives 2121; a non-numeric rest gives 0 and start() returns false, leaving the
    // process to stop() or the destructor.
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

void PyFtpServer::stop()
{
    // A stopped process does not act on SIGTERM until it is continued, so it is resumed first.
    resume();
    stopProcess(m_process);
}

bool PyFtpServer::pause()
{
    // processId() is 0 when no process runs, so pausing before start() gives false.
    const qint64 pid = m_process.processId();
    return pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0;
}

bool PyFtpServer::resume()
{
    const qint64 pid = m_process.processId();
    return pid > 0 && ::kill(pid_t(pid), SIGCONT) == 0;
}

bool PyFtpServer::write(const QString &relative, const QByteArray &contents) const
{
    return writeFile(m_root.filePath(relative), contents);
}

QByteArray PyFtpServer::read(const QString &relative) const
{
    QFile file(m_root.filePath(relative));
    // A missing file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

VsftpdServer::VsftpdServer() = default;

VsftpdServer::~VsftpdServer()
{
    stop();
}

QString VsftpdServer::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString VsftpdServer::root() const
{
    return m_dir.filePath(QStringLiteral("root"));
}

QString VsftpdServer::caFile() const
{
    return m_dir.filePath(QStringLiteral("server.pem"));
}

QString VsftpdServer::otherCaFile() const
{
    return m_dir.filePath(QStringLiteral("other.pem"));
}

bool VsftpdServer::write(const QString &relative, const QByteArray &contents) const
{
    const QString path = root() + QLatin1Char('/') + relative;
    if (!writeFile(path, contents)) {
        return false;
    }
    // The file is made world-readable and writable by others as well as its owner.
    return QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther |
            QFileDevice::WriteOther);
}

bool VsftpdServer::makeCertificate(const QString &name, QString *error) const
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
            QStringLiteral("-keyout"), m_dir.filePath(name + QStringLiteral(".key")), QStringLiteral("-out"),
            m_dir.filePath(name + QStringLiteral(".pem"))});
    // A timeout or a non-zero exit fails, with openssl's merged output in the message.
    if (!openssl.waitForFinished(StartMsecs) || openssl.exitCode() != 0) {
        fail(error,
            QStringLiteral("openssl could not make a certificate: %1").arg(QString::fromLocal8Bit(openssl.readAll())));
        return false;
    }
    return true;
}

bool VsftpdServer::start(QString *error)
{
    // The "other" certificate is made the same way but is never given to vsftpd.
    if (!m_dir.isValid() || !makeCertificate(QStringLiteral("server"), error) ||
        !makeCertificate(QStringLiteral("other"), error)) {
        return false;
    }
    // The anonymous root belongs to root and is not writable; "pub" is.
    QDir(m_dir.path()).mkpath(QStringLiteral("root/pub"));
    QDir(m_dir.path()).mkpath(QStringLiteral("empty"));
    // The server folder becomes owner-writable and readable and searchable by everyone, so the
    // anonymous root can be reached.
    QFile::setPermissions(m_dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
            QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(root() + QStringLiteral("/pub"), QFileDevice::Permissions(0x7777));

    // TLS 1.3 sometimes fails vsftpd uploads with 426: this server speaks at most TLS 1.2.
    const QString opensslConf = m_dir.filePath(QStringLiteral("openssl.cnf"));
    // Takes effect through OPENSSL_CONF, which is set in vsftpd's environment.
    writeFile(opensslConf,
        "openssl_conf = default_conf\n"
        "[default_conf]\n"
        "ssl_conf = ssl_section\n"
        "[ssl_section]\n"
        "system_default = system_default_section\n"
        "[system_default_section]\n"
        "MaxProtocol = TLSv1.2\n");

    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freeLoopbackPort();
        const QString config = m_dir.filePath(QStringLiteral("vsftpd.conf"));
        // background=NO keeps vsftpd in the foreground, so QProcess tracks it; only anonymous
        // logins are allowed, and TLS is forced for both login and data.
        const QString text = QStringLiteral("listen=YES\n"
                                            "listen_ipv6=NO\n"
                                            "listen_address=127.0.0.1\n"
                                            "listen_port=%1\n"
                                            "background=NO\n"
                                            "anonymous_enable=YES\n"
                                            "local_enable=NO\n"
                                            "no_anon_password=YES\n"
                                            "anon_root=%2\n"
                                            "write_enable=YES\n"
                                            "anon_upload_enable=YES\n"
                                            "anon_mkdir_write_enable=YES\n"
                                            "anon_other_write_enable=YES\n"
                                            "anon_world_readable_only=NO\n"
                                            "anon_umask=022\n"
                                            "allow_writeable_chroot=YES\n"
                                            "secure_chroot_dir=%3\n"
                                            "ssl_enable=YES\n"
                                            "allow_anon_ssl=YES\n"
                                            "force_anon_logins_ssl=YES\n"
                                            "force_anon_data_ssl=YES\n"
                                            "require_ssl_reuse=NO\n"
                                            "ssl_ciphers=HIGH\n"
                                            "rsa_cert_file=%4\n"
                                            "rsa_private_key_file=%5\n"
                                            "seccomp_sandbox=NO\n"
                                            "isolate=NO\n"
                                            "isolate_network=NO\n"
                                            "xferlog_enable=NO\n"
                                            "dirmessage_enable=NO\n"
                                            "use_localtime=NO\n")
                                 .arg(m_port)
                                 .arg(root(), m_dir.filePath(QStringLiteral("empty")), caFile(),
                                     m_dir.filePath(QStringLiteral("server.key")));
        writeFile(config, text.toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OPENSSL_CONF"), opensslConf);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("vsftpd"), {config});
        if (!m_process.waitForStarted(StartMsecs)) {
            fail(error, QStringLiteral("vsftpd did not start: %1").arg(m_process.errorString()));
            return false;
        }
        const QDeadlineTimer deadline(StartMsecs);
        // waitForFinished(20) acts as a 20 ms sleep that also returns early if vsftpd exits.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running && !canConnect(m_port)) {
            m_process.waitForFinished(20);
        }
        if (m_process.state() == QProcess::Running && canConnect(m_port)) {
            return true;
        }
        // Another program took the port in the meantime: try another one.
        fail(error, QStringLiteral("vsftpd did not listen: %1").arg(QString::fromLocal8Bit(m_process.readAll())));
        // The error keeps the last attempt's output; the next attempt picks a new port and
        // rewrites the configuration.
        stopProcess(m_process);
    }
    // All five attempts failed to get a listening server.
    return false;
}

void VsftpdServer::stop()
{
    stopProcess(m_process);
}

} // namespace tavolin::test
