// A message with a 5 MB attachment on loopback, through the mailer and through the curl command
// line sending the same message, in the same run, to two servers: aiosmtpd (the tests' server,
// keeping only a count; Python reading the data line by line sets the pace) and a minimal sink in
// this program that answers as fast as the data arrives, which leaves the client's own cost.
// A third benchmark sends attachments of 1, 5 and 40 MiB and reports how far resident memory rose
// above its level before the message: streaming the file keeps that rise flat whatever its size.
#include "platform/linux/CurlMailer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

using namespace tavolin;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The loopback server for the whole run, stopped by its PID at the end.
class Server
{
public:
    Server()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAVOLIN_SOURCE_DIR "/tests/support/smtp_server.py"), QStringLiteral("--maildir"),
                m_dir.path(), QStringLiteral("--discard")});
        if (!m_process.waitForStarted(10000)) {
            return;
        }
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(20000)) {
            line += m_process.readAllStandardOutput();
        }
        if (line.startsWith("READY ")) {
            m_port = line.mid(6).trimmed().toInt();
        }
    }
    ~Server()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    int port() const { return m_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// An SMTP server that accepts everything and keeps nothing, one connection at a time.
class Sink
{
public:
    Sink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            run();
        });
    }
    ~Sink()
    {
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }

private:
    static void say(int fd, const char *reply) { (void)!::write(fd, reply, strlen(reply)); }

    void run()
    {
        while (!m_stopping) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            serve(fd);
            ::close(fd);
        }
    }

    void serve(int fd)
    {
        say(fd, "220 sink ESMTP\r\n");
        std::string pending;
        bool inData = false;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got <= 0) {
                return;
            }
            pending.append(buffer, size_t(got));
            if (inData) {
                const size_t end = pending.find("\r\n.\r\n");
                if (end == std::string::npos) {
                    pending.erase(0, pending.size() > 4 ? pending.size() - 4 : 0);
                    continue;
                }
                pending.erase(0, end + 5);
                inData = false;
                say(fd, "250 OK\r\n");
            }
            size_t eol;
            while (!inData && (eol = pending.find("\r\n")) != std::string::npos) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 2);
                if (line.rfind("EHLO", 0) == 0) {
                    say(fd, "250-sink\r\n250 8BITMIME\r\n");
                } else if (line == "DATA") {
                    say(fd, "354 go on\r\n");
                    inData = true;
                    // The message may already be in the buffer.
                    const size_t end = pending.find("\r\n.\r\n");
                    if (end != std::string::npos) {
                        pending.erase(0, end + 5);
                        inData = false;
                        say(fd, "250 OK\r\n");
                    }
                } else if (line == "QUIT") {
                    say(fd, "221 bye\r\n");
                    return;
                } else {
                    say(fd, "250 OK\r\n");
                }
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

Server *g_server = nullptr;
Sink *g_sink = nullptr;

Server &server()
{
    return *g_server;
}

// Argument 0 sends to aiosmtpd, 1 to the sink.
QString target(const benchmark::State &state)
{
    return state.range(0) == 0 ? g_server->address() : g_sink->address();
}

QString attachment(qint64 bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("attachment-%1.bin").arg(bytes));
    if (QFile::exists(path)) {
        return path;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    QRandomGenerator generator(42);
    QByteArray chunk(MiB, Qt::Uninitialized);
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        for (char &b : chunk) {
            b = char(generator.bounded(256));
        }
        file.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - written));
    }
    return path;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

MailMessage message(const QString &file, const QString &to)
{
    MailMessage m;
    m.account.server = to;
    m.from = QStringLiteral("kiosk@tavolin.test");
    m.to = QStringLiteral("ana@example.com");
    m.subject = QStringLiteral("Ana - Fotos");
    m.body = QStringLiteral("Las fotos de ayer.\n");
    m.attachments = {file};
    return m;
}

// Sends one message and runs the event loop until it is answered, sampling resident memory.
bool sendOne(CurlMailer &mailer, const MailMessage &m, qint64 *peakResident)
{
    QEventLoop loop;
    bool accepted = false;
    QObject context;
    mailer.send(m, &context, [&](const MailOutcome &outcome) {
        accepted = outcome.accepted();
        loop.quit();
    });
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [peakResident]() {
        *peakResident = std::max(*peakResident, residentBytes());
    });
    sample.start(2);
    loop.exec();
    return accepted;
}

CurlMailerSettings settings()
{
    CurlMailerSettings s;
    s.heloName = QStringLiteral("bench.tavolin.test");
    return s;
}

void BM_Mailer5MB(benchmark::State &state)
{
    if (server().port() == 0) {
        state.SkipWithError("the SMTP server did not start");
        return;
    }
    const QString file = attachment(5 * 1000 * 1000);
    CurlMailer mailer(settings());
    const MailMessage m = message(file, target(state));
    qint64 peak = 0;
    for (auto _ : state) {
        if (!sendOne(mailer, m, &peak)) {
            state.SkipWithError("the message was not accepted");
            return;
        }
    }
}
BENCHMARK(BM_Mailer5MB)->ArgName("sink")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same message from the curl program: text part quoted-printable, file base64.
void BM_CurlCommandLine5MB(benchmark::State &state)
{
    if (server().port() == 0) {
        state.SkipWithError("the SMTP server did not start");
        return;
    }
    const QString file = attachment(5 * 1000 * 1000);
    const QStringList arguments{QStringLiteral("-sS"), QStringLiteral("--url"),
        QStringLiteral("smtp://%1/bench.tavolin.test").arg(target(state)), QStringLiteral("--mail-from"),
        QStringLiteral("kiosk@tavolin.test"), QStringLiteral("--mail-rcpt"), QStringLiteral("ana@example.com"),
        QStringLiteral("-H"), QStringLiteral("Subject: Ana - Fotos"), QStringLiteral("-H"),
        QStringLiteral("From: <kiosk@tavolin.test>"), QStringLiteral("-H"), QStringLiteral("To: <ana@example.com>"),
        QStringLiteral("-F"), QStringLiteral("=Las fotos de ayer.;type=text/plain;encoder=quoted-printable"),
        QStringLiteral("-F"), QStringLiteral("=@%1;encoder=base64").arg(file)};
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
}
BENCHMARK(BM_CurlCommandLine5MB)
    ->ArgName("sink")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// How far resident memory rises above its level before the message, by attachment size (MiB),
// sent to the sink.
void BM_MailerResidentGrowth(benchmark::State &state)
{
    if (server().port() == 0) {
        state.SkipWithError("the SMTP server did not start");
        return;
    }
    const QString file = attachment(state.range(0) * MiB);
    CurlMailer mailer(settings());
    const MailMessage m = message(file, g_sink->address());
    qint64 baseline = 0;
    qint64 peak = 0;
    {
        qint64 ignored = 0;
        sendOne(mailer, message(attachment(1024), g_sink->address()), &ignored); // libraries and buffers in place
    }
    for (auto _ : state) {
        baseline = residentBytes();
        peak = baseline;
        if (!sendOne(mailer, m, &peak)) {
            state.SkipWithError("the message was not accepted");
            return;
        }
    }
    state.counters["attachment_MiB"] = double(state.range(0));
    state.counters["resident_rise_KiB"] = double(peak - baseline) / 1024.0;
    state.counters["resident_peak_MiB"] = double(peak) / double(MiB);
}
BENCHMARK(BM_MailerResidentGrowth)
    ->Arg(1)
    ->Arg(5)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    QCoreApplication app(argc, argv);
    Server running; // lives inside the application, so it is stopped before the application goes
    g_server = &running;
    Sink sink;
    g_sink = &sink;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
