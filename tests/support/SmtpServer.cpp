/*
 * Drives a Python SMTP test server and reads back what it received. start() turns the Options into
 * command-line flags and runs the script from the source tree with the system Python. It then
 * takes the port from the first line the script prints. count() and messages() read the mail
 * folder, where each message is a numbered .json metadata file beside a .eml with the raw message.
 * makeTestCertificates builds a CA and a server certificate signed by it for TLS tests.
 */
#include "support/SmtpServer.h"

#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tavolin::test {

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An absent or unreadable file gives an empty array, so a missing attachment reads as empty
    // contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

SmtpServer::SmtpServer(const QString &workFolder, Options options)
    : m_folder(workFolder + QStringLiteral("/smtp-mail"))
    , m_options(std::move(options))
{
    // The folder is made at construction, so count() and messages() work before start() and return
    // nothing.
    QDir().mkpath(m_folder);
}

SmtpServer::~SmtpServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Only the process this fixture started, by its PID.
        m_process.terminate();
        // terminate() asks first; the process is killed if it has not ended after 5 s.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool SmtpServer::start()
{
    QStringList arguments{
        sourceDir() + QStringLiteral("/tests/support/smtp_server.py"), QStringLiteral("--maildir"), m_folder};
    for (const QString &address : m_options.refuse) {
        arguments << QStringLiteral("--refuse") << address;
    }
    for (const auto &[address, seconds] : m_options.delay) {
        arguments << QStringLiteral("--delay") << address + QLatin1Char('=') + QString::number(seconds);
    }
    if (!m_options.certificate.isEmpty()) {
        // The key and the password are passed only together with their partner field.
        arguments << QStringLiteral("--cert") << m_options.certificate << QStringLiteral("--key") << m_options.key;
    }
    if (!m_options.user.isEmpty()) {
        arguments << QStringLiteral("--user") << m_options.user << QStringLiteral("--password") << m_options.password;
    }
    // Standard error goes straight to the test's output, leaving standard output for the readiness
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's Python sees Debian's aiosmtpd; a python3 earlier on PATH may not.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(ProcessWaitMsecs)) {
        m_error = QStringLiteral("python did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    const auto ready = waitUntil(
        [&]() {
            output += m_process.readAllStandardOutput();
            // Output is gathered until a full first line arrives or the process ends.
            return output.contains('\n') || m_process.state() == QProcess::NotRunning;
        },
        ProcessWaitMsecs);
    // Without a newline, indexOf gives -1 and left(-1) keeps the whole output, which then fails
    // the prefix test.
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!ready.done || !line.startsWith("READY ")) {
        m_error = QStringLiteral("the SMTP server did not start: ") + QString::fromUtf8(output) + QLatin1Char(' ') +
            ready.describe(ProcessWaitMsecs);
        return false;
    }
    // "READY 2525" gives 2525; text that is not a number gives 0, and start() returns false.
    m_port = line.mid(6).toInt();
    return m_port > 0;
}

int SmtpServer::count() const
{
    return int(QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

QList<SmtpServer::Received> SmtpServer::messages() const
{
    QList<int> numbers;
    // The listing sorts by name, which would put 10.json before 2.json; the numbers are sorted as
    // integers instead, so messages come back in numeric order.
    for (const QString &name : QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files)) {
        numbers.append(name.section(QLatin1Char('.'), 0, 0).toInt());
    }
    std::sort(numbers.begin(), numbers.end());
    QList<Received> received;
    for (const int number : numbers) {
        const QString base = m_folder + QLatin1Char('/') + QString::number(number);
        // Fields missing from the metadata read as empty text or false.
        const QJsonObject meta = QJsonDocument::fromJson(readFile(base + QStringLiteral(".json"))).object();
        Received message;
        message.raw = readFile(base + QStringLiteral(".eml"));
        message.from = meta.value(QStringLiteral("from")).toString();
        for (const QJsonValue &to : meta.value(QStringLiteral("to")).toArray()) {
            message.to.append(to.toString());
        }
        message.tls = meta.value(QStringLiteral("tls")).toBool();
        message.login = meta.value(QStringLiteral("login")).toString();
        message.subject = meta.value(QStringLiteral("header subject")).toString();
        message.text = meta.value(QStringLiteral("text")).toString();
        message.meta = meta;
        for (const QJsonValue &value : meta.value(QStringLiteral("attachments")).toArray()) {
            const QJsonObject attachment = value.toObject();
            // Each attachment names a file path in the metadata, and its bytes are read from that
            // path.
            message.attachments.append({attachment.value(QStringLiteral("filename")).toString(),
                readFile(attachment.value(QStringLiteral("file")).toString())});
        }
        received.append(message);
    }
    return received;
}

bool makeTestCertificates(const QString &folder, QString *error)
{
    QDir().mkpath(folder);
    // Runs openssl in the target folder so the relative file names below land there. On failure
    // the error holds the arguments and openssl's output.
    const auto run = [&](const QStringList &arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(folder);
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(ProcessWaitMsecs) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            if (error) {
                *error = QStringLiteral("openssl %1: %2")
                             .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(openssl.readAll()));
            }
            return false;
        }
        return true;
    };
    // P-256 keys written without a passphrase (-nodes), so a server can load them unattended.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                         "basicConstraints=CA:FALSE\n"
                         "extendedKeyUsage=serverAuth\n") < 0) {
        return false;
    }
    extensions.close();
    // Three steps are joined by &&, so the first failure stops the rest. They make a self-signed
    // CA valid two days, then a server key with a signing request, and finally have the CA sign it
    // with server.ext; -CAcreateserial writes the serial file the signing needs.
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
               QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                   QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=Tavolin Test CA"), QStringLiteral("-addext"),
                   QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                   QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
        run(QStringList{QStringLiteral("req")} + ecKey +
            QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost")}) &&
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
            QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
            QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

} // namespace tavolin::test
