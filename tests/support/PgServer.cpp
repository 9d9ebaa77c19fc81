/*
 * Runs a throwaway PostgreSQL cluster for a test. setpriv runs initdb and postgres as the postgres
 * system user inside the fixture's temporary folder. psql runs as the test's own user and logs in
 * with the password from a libpq password file. The first start() creates the cluster, the
 * password files and the port; later calls reuse them, so a test can stop() and start() the same
 * data. The server listens only on a Unix socket in that folder, and stop() signals the pid that
 * was started.
 */
#include "support/PgServer.h"

#include "support/FtpServers.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace tavolin::test {

namespace {

const QString Bin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString Password = QStringLiteral("pg-test-secret");

// Returns false when no postgres user exists or chown fails, which needs the test to run with the
// right to change owners.
bool giveToPostgres(const QString &path)
{
    const passwd *pg = ::getpwnam("postgres");
    return pg && ::chown(QFile::encodeName(path).constData(), pg->pw_uid, pg->pw_gid) == 0;
}

// postgres and initdb refuse root: run them as the postgres user, without a shell or a session
// (setpriv execs the program, so the process id is the server's own).
QStringList asPostgres(const QString &program, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"),
               QStringLiteral("--init-groups"), QStringLiteral("--"), program} +
        arguments;
}

} // namespace

// QTemporaryDir makes its folder private to the owner; these modes let the postgres user pass
// through to the data and socket folders below it.
PgServer::PgServer()
{
    // The postgres user must reach its folders inside the test's.
    QFile::setPermissions(m_dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
            QFile::ExeOther);
}

PgServer::~PgServer()
{
    stop();
}

bool PgServer::runAsPostgres(const QString &program, const QStringList &arguments, QString *error) const
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/setpriv"), asPostgres(program, arguments));
    // initdb gets up to two minutes. A timeout, a crash and a non-zero exit all report the merged
    // output, prefixed by the program path.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
        }
        return false;
    }
    return true;
}

QString PgServer::connection(const QString &database) const
{
    // A host that is a folder path makes libpq use the Unix socket there; the port still matters
    // because it names the socket file.
    return QStringLiteral("host=%1 port=%2 user=postgres dbname=%3").arg(socketFolder()).arg(m_port).arg(database);
}

bool PgServer::start(QString *error)
{
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!m_initialised) {
        // initdb reads the superuser's password from this file, which is handed to the postgres
        // user below so it can read it.
        const QString pwfile = m_dir.filePath(QStringLiteral("initpw"));
        QFile pw(pwfile);
        if (!pw.open(QIODevice::WriteOnly) || pw.write(Password.toUtf8() + '\n') < 0) {
            return false;
        }
        pw.close();
        QFile pass(passFile());
        // The wildcards match any host, port and database for user postgres. The file stays the
        // test user's because psql reads it, and libpq ignores a password file that others can
        // read, hence owner-only modes.
        if (!pass.open(QIODevice::WriteOnly) || pass.write("*:*:*:postgres:" + Password.toUtf8() + '\n') < 0) {
            return false;
        }
        pass.close();
        QFile::setPermissions(passFile(), QFile::ReadOwner | QFile::WriteOwner);
        QDir().mkpath(data);
        QDir().mkpath(socketFolder());
        if (!giveToPostgres(data) || !giveToPostgres(socketFolder()) || !giveToPostgres(pwfile)) {
            if (error) {
                *error = QStringLiteral("cannot give the folders to the postgres user");
            }
            return false;
        }
        if (!runAsPostgres(Bin + QStringLiteral("initdb"),
                {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                    QStringLiteral("--pwfile=") + pwfile, QStringLiteral("--auth=scram-sha-256"),
                    QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
                error)) {
            return false;
        }
        // The port is picked once and kept, so connection strings stay valid across stop() and
        // start().
        m_port = freeLoopbackPort();
        m_initialised = true;
    }
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/bin/setpriv"),
        asPostgres(Bin + QStringLiteral("postgres"),
            {QStringLiteral("-D"), data, QStringLiteral("-k"), socketFolder(), QStringLiteral("-p"),
                QString::number(m_port), QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                QStringLiteral("-c"), QStringLiteral("fsync=off")}));
    if (!m_process.waitForStarted()) {
        return false;
    }
    QByteArray log;
    // Server output is collected until the readiness line appears or the process exits; either one
    // ends the wait.
    const WaitOutcome ready = waitUntil(
        [&]() {
            log += m_process.readAll();
            return log.contains("ready to accept connections") || m_process.state() == QProcess::NotRunning;
        },
        ProcessWaitMsecs * 3);
    // A server that exited also ends the wait with done set, so the state is checked as well.
    if (!ready.done || m_process.state() == QProcess::NotRunning) {
        if (error) {
            *error = QStringLiteral("postgres did not start: ") + QString::fromLocal8Bit(log);
        }
        stop();
        return false;
    }
    return true;
}

void PgServer::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // setpriv execs postgres, so this pid is the server itself and SIGINT reaches it directly.
    const qint64 pid = m_process.processId();
    if (pid > 0) {
        ::kill(pid_t(pid), SIGINT); // fast shutdown: clients are cut, the data stays whole
    }
    // If the server has not gone after 30 s, the process is killed outright.
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PgServer::psql(const QString &statement, const QString &database, QByteArray *output) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSFILE"), passFile());
    process.setProcessEnvironment(env);
    // -X skips psqlrc, -A and -t print bare unaligned rows, and ON_ERROR_STOP makes a failing
    // statement exit non-zero; SELECT 1 thus gives output "1" after trimming.
    process.start(Bin + QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), connection(database), QStringLiteral("-c"),
            statement});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << "psql:" << process.readAllStandardError();
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput().trimmed();
    }
    return true;
}

} // namespace tavolin::test
