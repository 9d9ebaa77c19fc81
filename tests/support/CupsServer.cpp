/*
 * Runs a private cupsd for a test and drives it as a CUPS client would. start() picks a loopback
 * port and writes the configuration only on the first start. It then launches cupsd in the
 * foreground under QProcess and polls until lpstat answers over the private socket; stop() ends
 * that process gently, restart() abruptly. Client work goes through command-line tools via run(),
 * which points CUPS_SERVER at the socket, or through libcups connections to the same socket path.
 * Results are read back from files in the temporary folder: the backend's job outputs and cupsd's
 * access log.
 */
#include "support/CupsServer.h"

#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavolin::test {

namespace {

// The one bound for every wait here: process start, readiness, each client command, termination
// and each libcups connection.
constexpr int CommandWaitMsecs = 20000;

// A loopback port nobody listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    // sin_port stays zero from value-initialisation, so bind lets the kernel choose a free port,
    // which getsockname then reads back.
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
    // Zero when the socket, bind or getsockname fails; start() treats zero as failure.
    return port;
}

// Truncates and writes the whole contents; a short write fails. Empty permissions leave the file
// as created; otherwise the result of setPermissions decides.
bool writeFile(const QString &path, const QByteArray &contents, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        return false;
    }
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

// cupsd runs its backends and writes its spool as lp when started as root.
bool giveToLp(const QString &path)
{
    // Not root means cupsd runs as this user, so ownership needs no change.
    if (::geteuid() != 0) {
        return true;
    }
    const passwd *lp = ::getpwnam("lp");
    // Fails when there is no lp account or chown fails.
    return lp && ::chown(QFile::encodeName(path).constData(), lp->pw_uid, lp->pw_gid) == 0;
}

// The backend: "testbe:/FOLDER" writes each job to FOLDER/job-ID, after the seconds in
// FOLDER/delay if there is one. Without arguments it lists itself, as backends do.
const char Backend[] = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct testbe "Unknown" "Tavolin test backend"'
  exit 0
fi
dir=${DEVICE_URI#testbe:}
if [ -f "$dir/delay" ]; then
  sleep "$(cat "$dir/delay")"
fi
if [ -n "$6" ]; then
  cat "$6" > "$dir/job-$1.part"
else
  cat > "$dir/job-$1.part"
fi
mv "$dir/job-$1.part" "$dir/job-$1"
exit 0
)sh";

} // namespace

CupsServer::CupsServer()
    // A short path: the socket's path must fit in a socket address.
    : m_dir(QStringLiteral("/tmp/tvcups-XXXXXX"))
{
    // The folder and everything in it go when the object is destroyed. The destructor body stops
    // cupsd first, because it runs before the members are destroyed.
    m_dir.setAutoRemove(true);
}

CupsServer::~CupsServer()
{
    // No-op when cupsd was never started.
    stop();
}

QString CupsServer::server() const
{
    // For example /tmp/tvcups-AbC123/cups.sock.
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

// Builds the folder tree, the test backend and the two configuration files. Called from start()
// only while m_port is zero, so a restart reuses the same files and port.
bool CupsServer::writeConfiguration()
{
    const QString root = m_dir.path();
    for (const char *folder :
        {"etc", "spool", "spool/tmp", "cache", "state", "log", "out", "bin/backend", "bin/filter"}) {
        // The backend folder is created before its script is written into it.
        if (!QDir(root).mkpath(QLatin1String(folder))) {
            return false;
        }
    }
    // cupsd, running as lp, must reach its folders and the backend's output.
    ::chmod(QFile::encodeName(root).constData(), 0755);
    for (const char *folder : {"spool", "spool/tmp", "cache", "state", "log", "out"}) {
        if (!giveToLp(m_dir.filePath(QLatin1String(folder)))) {
            return false;
        }
    }
    // ServerBin points at the private bin, so the system's daemon and notifier helpers are linked
    // in. Link results are not checked.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), m_dir.filePath(QStringLiteral("bin/daemon")));
    QFile::link(QStringLiteral("/usr/lib/cups/notifier"), m_dir.filePath(QStringLiteral("bin/notifier")));
    // Owner rwx, group and others r-x, so cupsd running as lp can execute the script.
    if (!writeFile(m_dir.filePath(QStringLiteral("bin/backend/testbe")), Backend,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
        return false;
    }

    // cups-files.conf puts every root, spool, cache, state and log path inside the temporary
    // folder.
    QByteArray files = "ServerRoot " + QFile::encodeName(m_dir.filePath(QStringLiteral("etc"))) + "\n" +
        "RequestRoot " + QFile::encodeName(m_dir.filePath(QStringLiteral("spool"))) + "\n" + "TempDir " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("spool/tmp"))) + "\n" + "CacheDir " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))) + "\n" + "StateDir " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("state"))) + "\n" + "ServerBin " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))) + "\n" + "AccessLog " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("log/access_log"))) + "\n" + "ErrorLog " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("log/error_log"))) + "\n" + "PageLog " +
        QFile::encodeName(m_dir.filePath(QStringLiteral("log/page_log"))) + "\n" + "FileDevice Yes\n";
    if (::geteuid() == 0) {
        // cupsd refuses to run its children as root.
        files += "User lp\nGroup lp\nSystemGroup root\n";
    }

    // cupsd listens on both the socket and the chosen port. AccessLogLevel all logs every
    // operation, which queueWideCommands() and requests() read. MaxLogSize 0 keeps the log in one
    // file without rotation.
    const QByteArray conf = "LogLevel info\n"
                            "AccessLogLevel all\n"
                            "MaxLogSize 0\n"
                            "Listen " +
        QFile::encodeName(server()) + "\n" + "Listen 127.0.0.1:" + QByteArray::number(m_port) + "\n" +
        "DirtyCleanInterval 0\n"
        "WebInterface No\n"
        "Browsing No\n"
        "<Location />\n"
        "  Order allow,deny\n"
        "  Allow all\n"
        "</Location>\n"
        "<Policy default>\n"
        "  JobPrivateAccess default\n"
        "  JobPrivateValues default\n"
        "  SubscriptionPrivateAccess default\n"
        "  SubscriptionPrivateValues default\n"
        // Commands on a whole queue are refused: the kiosk must act on one job at a time.
        "  <Limit Pause-Printer Resume-Printer Purge-Jobs>\n"
        "    Order deny,allow\n"
        "    Deny all\n"
        "  </Limit>\n"
        "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Set-Job-Attributes "
        "Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job "
        "Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job "
        "CUPS-Get-Document Cancel-Job CUPS-Authenticate-Job>\n"
        "    Require user @OWNER @SYSTEM\n"
        "    Order deny,allow\n"
        "  </Limit>\n"
        "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class "
        "CUPS-Set-Default CUPS-Get-Devices>\n"
        "    AuthType Default\n"
        "    Require user @SYSTEM\n"
        "    Order deny,allow\n"
        "  </Limit>\n"
        "  <Limit All>\n"
        "    Order deny,allow\n"
        "  </Limit>\n"
        "</Policy>\n";
    // False unless both files are written.
    return writeFile(m_dir.filePath(QStringLiteral("etc/cups-files.conf")), files) &&
        writeFile(m_dir.filePath(QStringLiteral("etc/cupsd.conf")), conf);
}

// Returns true at once if cupsd is already running. The port and configuration are prepared only
// on the first call.
bool CupsServer::start()
{
    if (isRunning()) {
        return true;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (m_port == 0) {
        m_port = freePort();
        if (m_port == 0 || !writeConfiguration()) {
            m_error = QStringLiteral("the server's folders cannot be prepared");
            return false;
        }
    }
    // A socket left from an earlier run would otherwise satisfy the readiness check before the new
    // cupsd listens.
    QFile::remove(server());
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps earlier runs' output across restarts. It is the only place cupsd's own messages
    // go, since both channels are merged.
    m_process->setStandardOutputFile(m_dir.filePath(QStringLiteral("log/cupsd.out")), QIODevice::Append);
    // -f keeps cupsd in the foreground so QProcess owns it; -c and -s point it at the private
    // configuration files.
    m_process->start(QStringLiteral("/usr/sbin/cupsd"),
        {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("etc/cupsd.conf")),
            QStringLiteral("-s"), m_dir.filePath(QStringLiteral("etc/cups-files.conf"))});
    if (!m_process->waitForStarted(CommandWaitMsecs)) {
        m_error = QStringLiteral("cupsd does not start: ") + m_process->errorString();
        m_process.reset();
        return false;
    }
    // The wait also ends when cupsd exits, so a crash at startup fails fast instead of after the
    // full timeout.
    const WaitOutcome ready = waitUntil(
        [this]() {
            return !isRunning() ||
                (QFileInfo::exists(server()) && run(QStringLiteral("lpstat"), {QStringLiteral("-r")}));
        },
        CommandWaitMsecs);
    // !isRunning() catches the case where the wait ended because cupsd exited.
    if (!ready.done || !isRunning()) {
        QFile log(m_dir.filePath(QStringLiteral("log/cupsd.out")));
        log.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of cupsd's output are appended, enough for its final complaint.
        // If the log cannot be opened, that part is empty.
        m_error = QStringLiteral("cupsd does not answer: ") + ready.describe(CommandWaitMsecs) + QLatin1Char('\n') +
            QString::fromLocal8Bit(log.readAll().right(2000));
        stop();
        return false;
    }
    return true;
}

// Sends SIGTERM and waits; if that times out, kills and waits again. The QProcess is released in
// every case.
void CupsServer::stop()
{
    if (!m_process) {
        return;
    }
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(CommandWaitMsecs)) {
            m_process->kill();
            m_process->waitForFinished(CommandWaitMsecs);
        }
    }
    m_process.reset();
}

// kill() gives cupsd no chance to save state, as a crash would. Removing subscriptions.conf and
// its .O copy leaves no saved subscriptions to reload. start() then reuses the port and
// configuration because m_port is already set.
bool CupsServer::restart(bool loseSubscriptions)
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(CommandWaitMsecs);
    }
    m_process.reset();
    if (loseSubscriptions) {
        QFile::remove(m_dir.filePath(QStringLiteral("etc/subscriptions.conf")));
        QFile::remove(m_dir.filePath(QStringLiteral("etc/subscriptions.conf.O")));
    }
    return start();
}

bool CupsServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 CupsServer::pid() const
{
    // Zero when no process is held.
    return m_process ? m_process->processId() : 0;
}

// The child gets the full system environment plus CUPS_SERVER set to the private socket. On
// timeout it is killed and false is returned with output untouched. Otherwise output receives
// stdout, and the result is true only for a normal exit with code 0.
bool CupsServer::run(const QString &program, const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), server());
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(CommandWaitMsecs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Creates out/<name> owned by lp, then runs lpadmin with -E to enable the queue and accept jobs.
// For queue "q1", the device URI is testbe:<tmp>/out/q1; the backend strips "testbe:" to find that
// folder.
bool CupsServer::addQueue(const QString &name, bool hold)
{
    const QString out = m_dir.filePath(QStringLiteral("out/") + name);
    if (!QDir().mkpath(out) || !giveToLp(out)) {
        return false;
    }
    QStringList arguments{
        QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("testbe:") + out, QStringLiteral("-E")};
    if (hold) {
        arguments << QStringLiteral("-o") << QStringLiteral("job-hold-until-default=indefinite");
    }
    return run(QStringLiteral("lpadmin"), arguments);
}

int CupsServer::submit(const QString &queue, const QString &file, const QStringList &options)
{
    QByteArray output;
    // Options come between the destination and the file, as lp expects.
    if (!run(QStringLiteral("lp"), QStringList{QStringLiteral("-d"), queue} + options + QStringList{file}, &output)) {
        return 0;
    }
    // "request id is Q-12 (1 file(s))"
    const auto match = QRegularExpression(QStringLiteral("request id is \\S+-(\\d+)")).match(QString::fromUtf8(output));
    // Zero when lp fails or prints no request id.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

int CupsServer::submitData(
    const QString &queue, const QByteArray &contents, const QString &name, const QStringList &options)
{
    // The name may contain subfolders; mkpath creates them under documents.
    const QString file = m_dir.filePath(QStringLiteral("documents/") + name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!writeFile(file, contents)) {
        return 0;
    }
    return submit(queue, file, options);
}

// One connection to the socket path with a port of 0. The job is created, then the document is
// started as the last one. It is sent in two halves with a pause between: 1001 bytes go as 500,
// then 501. Each later step is skipped once one fails, but the pause always happens.
bool CupsServer::submitSlowly(
    const QString &queue, const QByteArray &contents, int pauseMsecs, std::atomic<int> &jobId) const
{
    http_t *http = httpConnect2(QFile::encodeName(server()).constData(), 0, nullptr, AF_UNSPEC,
        HTTP_ENCRYPTION_IF_REQUESTED, 1, CommandWaitMsecs, nullptr);
    if (!http) {
        return false;
    }
    const QByteArray name = queue.toUtf8();
    const int id = cupsCreateJob(http, name.constData(), "slow", 0, nullptr);
    bool ok = id > 0 &&
        cupsStartDocument(http, name.constData(), id, "slow.pdf", CUPS_FORMAT_AUTO, 1) == HTTP_STATUS_CONTINUE;
    // Stored even when creation failed, so a watching thread sees a value that is zero or below.
    jobId = id;
    const qsizetype half = contents.size() / 2;
    ok = ok && cupsWriteRequestData(http, contents.constData(), size_t(half)) == HTTP_STATUS_CONTINUE;
    ::usleep(useconds_t(pauseMsecs) * 1000);
    ok = ok &&
        cupsWriteRequestData(http, contents.constData() + half, size_t(contents.size() - half)) == HTTP_STATUS_CONTINUE;
    ok = ok && cupsFinishDocument(http, name.constData()) == IPP_STATUS_OK;
    httpClose(http);
    return ok;
}

// Asks for every job on the queue, completed ones included, and maps the matching job's state.
// Aborted and canceled both read as "canceled". "unknown" means no connection or no job with that
// id.
QString CupsServer::jobState(const QString &queue, int jobId) const
{
    http_t *http = httpConnect2(QFile::encodeName(server()).constData(), 0, nullptr, AF_UNSPEC,
        HTTP_ENCRYPTION_IF_REQUESTED, 1, CommandWaitMsecs, nullptr);
    if (!http) {
        return QStringLiteral("unknown");
    }
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QString state = QStringLiteral("unknown");
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id != jobId) {
            continue;
        }
        switch (jobs[i].state) {
        case IPP_JSTATE_PENDING:
            state = QStringLiteral("pending");
            break;
        case IPP_JSTATE_HELD:
            state = QStringLiteral("held");
            break;
        case IPP_JSTATE_PROCESSING:
            state = QStringLiteral("processing");
            break;
        case IPP_JSTATE_STOPPED:
            state = QStringLiteral("stopped");
            break;
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED:
            state = QStringLiteral("canceled");
            break;
        case IPP_JSTATE_COMPLETED:
            state = QStringLiteral("completed");
            break;
        }
    }
    // Frees the array that cupsGetJobs2 allocated, whatever count it returned.
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return state;
}

// Sends one Print-Job request whose operation attributes carry job-impressions = pages, with the
// file as the document. Returns the job-id from the response, or 0.
int CupsServer::submitStatingPages(const QString &queue, const QByteArray &contents, const QString &name, int pages)
{
    const QString file = m_dir.filePath(QStringLiteral("documents/") + name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    http_t *http = httpConnect2(QFile::encodeName(server()).constData(), 0, nullptr, AF_UNSPEC,
        HTTP_ENCRYPTION_IF_REQUESTED, 1, CommandWaitMsecs, nullptr);
    if (!writeFile(file, contents) || !http) {
        return 0;
    }
    // As a driver that knows its pages states them: job-impressions in the request itself.
    const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
    ipp_t *request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.toUtf8().constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-impressions", pages);
    const QByteArray resource = "/printers/" + queue.toUtf8();
    // cupsDoFileRequest takes ownership of the request and frees it; only the response is deleted
    // here.
    ipp_t *response = cupsDoFileRequest(http, request, resource.constData(), QFile::encodeName(file).constData());
    ipp_attribute_t *id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    const int jobId = id ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    httpClose(http);
    return jobId;
}

// The backend writes job-<id>.part and renames it when done, so this reads only complete output.
// Empty when no such file exists yet.
QByteArray CupsServer::output(const QString &queue, int jobId) const
{
    QFile file(m_dir.filePath(QStringLiteral("out/%1/job-%2").arg(queue).arg(jobId)));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QStringList CupsServer::outputs(const QString &queue) const
{
    // The job-* pattern also matches a job-<id>.part file while the backend is still writing it.
    return QDir(m_dir.filePath(QStringLiteral("out/") + queue)).entryList({QStringLiteral("job-*")}, QDir::Files);
}

// Zero or less removes the delay file, so the backend prints without sleeping; otherwise the
// backend reads the number and sleeps that many seconds before each job.
void CupsServer::setDelaySeconds(const QString &queue, int seconds)
{
    const QString file = m_dir.filePath(QStringLiteral("out/%1/delay").arg(queue));
    if (seconds <= 0) {
        QFile::remove(file);
    } else {
        writeFile(file, QByteArray::number(seconds));
    }
}

// Each access-log line naming one of the three refused operations. A line naming more than one
// would be listed once per operation.
QStringList CupsServer::queueWideCommands() const
{
    QFile log(m_dir.filePath(QStringLiteral("log/access_log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList found;
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        for (const char *operation : {"Pause-Printer", "Resume-Printer", "Purge-Jobs"}) {
            if (line.contains(QLatin1String(operation))) {
                found.append(line);
            }
        }
    }
    return found;
}

// Zero when the log cannot be opened.
int CupsServer::requests(const QString &operation) const
{
    QFile log(m_dir.filePath(QStringLiteral("log/access_log")));
    if (!log.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Each request is one line: ... "POST / HTTP/1.1" 200 123 Renew-Subscription successful-ok
    return int(QString::fromUtf8(log.readAll()).count(QLatin1Char(' ') + operation + QLatin1Char(' ')));
}

// Objects are appended in number order while their byte offsets are recorded, and the xref table
// lists those offsets. For 2 pages: objects 1 to 4, Kids "3 0 R 4 0 R ", and /Size 5 with the free
// object 0. With 0 pages the Kids array is empty and Count is 0.
QByteArray makePdf(int pages)
{
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    auto object = [&](int number, const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        kids += QByteArray::number(3 + i) + " 0 R ";
    }
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(pages) + " >>");
    for (int i = 0; i < pages; ++i) {
        object(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> >>");
    }
    const qsizetype xref = pdf.size();
    const int size = 3 + pages;
    pdf += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (qsizetype offset : std::as_const(offsets)) {
        // Each xref entry is a ten-digit, zero-padded offset, as the table's fixed-width entries
        // need.
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) +
        "\n%%EOF\n";
    return pdf;
}

// With atEnd, the header says "(atend)" and the real count moves to the trailer. Each page gets a
// %%Page: n n comment and a showpage.
QByteArray makePostScript(int pages, bool atEnd)
{
    QByteArray ps = "%!PS-Adobe-3.0\n%%Creator: tavolin tests\n";
    ps += atEnd ? QByteArray("%%Pages: (atend)\n") : QByteArray("%%Pages: " + QByteArray::number(pages) + "\n");
    ps += "%%EndComments\n";
    for (int i = 1; i <= pages; ++i) {
        ps += "%%Page: " + QByteArray::number(i) + " " + QByteArray::number(i) + "\nshowpage\n";
    }
    if (atEnd) {
        ps += "%%Trailer\n%%Pages: " + QByteArray::number(pages) + "\n";
    }
    ps += "%%EOF\n";
    return ps;
}

} // namespace tavolin::test
