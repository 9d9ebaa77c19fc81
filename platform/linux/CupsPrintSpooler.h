#pragma once

#include "platform/PrintSpooler.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tavolin {

// The CUPS server's queues, watched by one worker thread with libcups.
//
// libcups keeps its server, user and password callback per thread and its calls block, so every
// IPP request is made on the worker; the caller's thread only queues commands and receives
// reports, which the worker puts on a locked list and posts to the caller's event loop.
//
// Events come from one pull subscription for the queues (Get-Notifications, polled: the server's
// wait option does not block), with a lease the worker renews. A server that restarts or loses
// the subscription gets a new one, and the jobs are listed again, since unread events do not
// survive a restart. Jobs are told apart by their uuid, since a server may reuse job ids after a
// crash; every command first checks that the job id still names the same job.
class CupsPrintSpooler final : public PrintSpooler
{
    Q_OBJECT
public:
    struct Options
    {
        // "host", "host:port" or a socket path; empty: the CUPS default (CUPS_SERVER,
        // client.conf, the local socket).
        QString server;
        // Names of the queues to watch; empty: every queue of the server.
        QStringList queues;
        int pollMsecs = 500;
        int leaseSeconds = 600;
        // Wait before connecting again to a server that went away.
        int retryMsecs = 1000;
    };

    // What the worker has done so far (for benchmarks and diagnostics).
    struct Statistics
    {
        qint64 polls = 0;
        qint64 pollCpuNanos = 0; // the worker's CPU time spent in polls
        qint64 subscriptions = 0; // subscriptions created
        qint64 connections = 0;
    };

    explicit CupsPrintSpooler(Options options, QObject *parent = nullptr);
    ~CupsPrintSpooler() override;

    void start() override;
    void stop() override;
    void send(PrintCommand command, const TPBJobInformation &job) override;

    Statistics statistics() const;

private:
    class Worker;
    friend class Worker;

    struct Report
    {
        bool isCommand = false;
        PrintCommand command = PrintCommand::Release;
        TPBJobInformation job;
        QString error;
    };
    struct Queued
    {
        PrintCommand command;
        TPBJobInformation job;
    };

    // Worker side.
    void post(Report report);
    std::deque<Queued> takeCommands();
    // Sleeps until `msecs` have passed, a command is queued or stop() is called; false on stop.
    bool waitFor(int msecs);

    // Caller side.
    void deliver();

    const Options m_options;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_stopped = false;
    std::deque<Queued> m_commands;
    QList<Report> m_reports;
    bool m_deliveryPosted = false;

    std::atomic<qint64> m_polls = 0;
    std::atomic<qint64> m_pollCpuNanos = 0;
    std::atomic<qint64> m_subscriptions = 0;
    std::atomic<qint64> m_connections = 0;
};

} // namespace tavolin
