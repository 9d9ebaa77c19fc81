#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tavolin::test {

// A private PostgreSQL server for one test: initdb into a temporary folder, run as the "postgres"
// system user (which initdb and postgres insist on) on a Unix socket in that folder, no TCP, and
// stopped by the process id it was started with. Local logins need the superuser's password,
// which passFile() holds (a 0600 libpq password file), so clients must read it from there.
class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // Makes the cluster (first time) and starts the server; waits until it accepts connections.
    bool start(QString *error = nullptr);
    // Fast shutdown (SIGINT) by PID, waiting until the server has gone.
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    QString socketFolder() const { return m_dir.filePath(QStringLiteral("socket")); }
    int port() const { return m_port; }
    QString passFile() const { return m_dir.filePath(QStringLiteral("pgpass")); }
    // A libpq connection string for `database`, without the password.
    QString connection(const QString &database = QStringLiteral("postgres")) const;
    // Runs one statement as the superuser with psql (one statement per call: CREATE DATABASE
    // refuses a transaction); its output, or nullopt-like false.
    bool psql(const QString &statement, const QString &database = QStringLiteral("postgres"),
        QByteArray *output = nullptr) const;

private:
    bool runAsPostgres(const QString &program, const QStringList &arguments, QString *error) const;

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_initialised = false;
};

} // namespace tavolin::test
