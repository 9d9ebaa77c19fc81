#pragma once

#include "platform/MailFormat.h"
#include "platform/Mailer.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavolin {

struct CurlMailerSettings
{
    QString caFile; // trusted for server certificates besides the system's; empty: the system's only
    QString relay; // "host[:port]" taking mail that has no server of its own; empty: the domain's exchangers
    int connectTimeoutMsecs = 15000;
    int responseTimeoutMsecs = 60000; // also the longest stall while a message is being sent
    QString heloName; // how the terminal names itself to servers
    int exchangerPort = 25;
    // The mail exchangers of a domain, most preferred first. Empty: the DNS lookup.
    std::function<QStringList(const QString &domain)> lookupExchangers;
};

// libcurl SMTP on one worker thread. Each message gets its own connection; STARTTLS is used
// whenever the server offers it, and the server's certificate must then verify. The protocol
// dialogue is logged at debug level ("tavolin.mail") with the AUTH exchange masked; contents never are.
class CurlMailer final : public Mailer
{
public:
    explicit CurlMailer(CurlMailerSettings settings);
    // Ends a message being sent at once (the server never gets it) and drops those waiting.
    ~CurlMailer() override;

    void send(MailMessage message, QObject *context, Done done, Progress progress = {}) override;

private:
    struct Job
    {
        quint64 id = 0;
        MailMessage message;
    };
    struct Callbacks
    {
        QPointer<QObject> context;
        Done done;
        Progress progress;
    };

    void run();
    MailOutcome deliver(const Job &job);
    MailOutcome perform(const Job &job, const mail::ServerAddress &server, bool login);
    // Runs on the mailer's own thread, through its event loop.
    void finish(quint64 id, const MailOutcome &outcome);
    void reportProgress(quint64 id, qint64 sent, qint64 total);

    friend struct TransferState;

    const CurlMailerSettings m_settings;
    QObject m_home; // posted calls land here, on the thread that made the mailer
    QHash<quint64, Callbacks> m_callbacks; // used on that thread only
    quint64 m_nextId = 0;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping = false;
    std::atomic<bool> m_abort{false}; // read by the transfer's callbacks
    std::thread m_worker;
};

} // namespace tavolin
