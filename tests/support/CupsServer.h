#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace tavolin::test {

// A private cupsd for one test: its own configuration, spool, state, log, socket and loopback
// port in a temporary folder, run in the foreground and stopped by the PID it was started with.
// The host's CUPS is never used: every client command gets CUPS_SERVER pointing at the socket.
//
// Queues print through a small backend in the private ServerBin that writes each job's data
// to "<queue>/job-<id>" in the output folder; a "delay" file there slows it down. The policy
// refuses Pause-Printer, Resume-Printer and Purge-Jobs, and queueWideCommands() lists any that
// were tried, so a test can fail on them.
class CupsServer
{
public:
    CupsServer();
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // Starts cupsd and waits until it answers; false (with error()) when it does not.
    bool start();
    // Stops cupsd (SIGTERM, then SIGKILL) by its PID.
    void stop();
    // Kills cupsd as a crash would; with `loseSubscriptions` its saved subscriptions are removed
    // too, as a crash before they were written would leave them.
    bool restart(bool loseSubscriptions);
    bool isRunning() const;
    qint64 pid() const;
    const QString &error() const { return m_error; }

    // The value for CUPS_SERVER (the socket).
    QString server() const;
    int port() const { return m_port; }

    // A raw queue printing to the test backend; `hold` sets job-hold-until-default=indefinite.
    bool addQueue(const QString &name, bool hold = true);

    // Submits a file with lp as the current user; the job id, or 0. `options` are extra lp
    // arguments ("-n", "2").
    int submit(const QString &queue, const QString &file, const QStringList &options = {});
    // Writes `contents` to a file in the test folder and submits it.
    int submitData(
        const QString &queue, const QByteArray &contents, const QString &name, const QStringList &options = {});
    // Submits with the pages stated in the request, as a driver that knows them does.
    int submitStatingPages(const QString &queue, const QByteArray &contents, const QString &name, int pages);
    // Submits as a slow client does: the job is created, half the document is sent, and the rest
    // follows after `pauseMsecs`. Blocks the calling thread; `jobId` is set as soon as the job
    // exists. Returns whether the whole document was accepted.
    bool submitSlowly(const QString &queue, const QByteArray &contents, int pauseMsecs, std::atomic<int> &jobId) const;
    // The job's state: "held", "pending", "processing", "stopped", "completed", "canceled" or
    // "unknown".
    QString jobState(const QString &queue, int jobId) const;

    // What the backend printed for a job; empty while nothing was printed.
    QByteArray output(const QString &queue, int jobId) const;
    QStringList outputs(const QString &queue) const;
    void setDelaySeconds(const QString &queue, int seconds);

    // Operations on whole queues that reached the server (they must never be sent).
    QStringList queueWideCommands() const;
    // How many requests of an IPP operation ("Renew-Subscription") reached the server.
    int requests(const QString &operation) const;
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    // Runs a CUPS client command against this server; its standard output, or nullopt.
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const;

private:
    bool writeConfiguration();

    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};

// A well-formed PDF of `pages` empty A4 pages.
QByteArray makePdf(int pages);
// A PostScript document of `pages` pages with its structuring comments.
QByteArray makePostScript(int pages, bool atEnd = false);

} // namespace tavolin::test
