/*
 * Sends mail through libcurl's SMTP on one worker thread. send() stores a message's callbacks
 * under a new id and queues the job. run() takes jobs one at a time. deliver() picks the routes:
 * the account's own server, else the relay, else the domain's exchangers. perform() makes one
 * transfer per route and stops at the first outcome that is not Unreachable. Outcomes and progress
 * are posted to m_home, so callbacks run on the thread that made the mailer, and only while their
 * context object lives.
 */
#include "platform/linux/CurlMailer.h"

#include "platform/linux/MailExchangers.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

// Debug level carries the dialogue from logLines(); info and warning carry each message's outcome.
Q_LOGGING_CATEGORY(lcMail, "tavolin.mail")

namespace tavolin {

namespace {

// libcurl's global set-up is counted: every mailer takes one reference and gives it back.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

struct EasyDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct MimeDeleter
{
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// On failure curl_slist_append returns null and leaves the old list alone, so the line is dropped
// and the list stays owned.
void append(ListPtr &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        // libcurl returns the existing head when the list is not empty. Resetting without the
        // release would free the very list being kept.
        list.release();
        list.reset(grown);
    }
}

// Roughly what goes on the wire: base64 grows data by a third plus line breaks, quoted-printable
// by less for most texts. Only for the progress bar.
qint64 estimateSize(const MailMessage &message, const QByteArray &body)
{
    // Example: a 3000-byte body gives 2048 + 3000 + 750 = 5798. A 3000-byte attachment adds 3000 *
    // 4 / 3 * 78 / 76 + 256 = 4105 + 256 = 4361.
    qint64 total = 2048 + body.size() + body.size() / 4;
    for (const QString &path : message.attachments) {
        total += QFileInfo(path).size() * 4 / 3 * 78 / 76 + 256;
    }
    return total;
}

QString hostForLog(const mail::ServerAddress &server)
{
    return server.host + QLatin1Char(':') + QString::number(server.port);
}

} // namespace

// What one transfer's callbacks share.
struct TransferState
{
    CurlMailer *mailer = nullptr;
    quint64 id = 0;
    // Points at the mailer's m_abort; only the progress callback reads it.
    const std::atomic<bool> *abort = nullptr;
    qint64 estimate = 0;
    // Invalid until the first report; then it limits reports to one per 100 ms.
    QElapsedTimer sinceProgress;
    bool inAuth = false; // between AUTH and the server's verdict every line is a secret
    // The latest server line other than the QUIT answer. It becomes the detail of the outcome.
    QByteArray lastReply;

    // Clamped so a low estimate never shows more than all: 7000 sent against 5798 reports 5798 of
    // 5798.
    void progress(qint64 sent) { mailer->reportProgress(id, std::min(sent, estimate), estimate); }
};

namespace {

// A chunk may hold several CRLF lines. Each is trimmed, empty ones are skipped, and lines of the
// AUTH exchange are masked. The state updates happen before the debug-level check, so lastReply
// and inAuth stay right even when nothing is printed.
void logLines(TransferState &state, curl_infotype type, const QByteArray &data)
{
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.isEmpty()) {
            continue;
        }
        QByteArray shown = line;
        if (type == CURLINFO_HEADER_OUT) {
            if (line.startsWith("AUTH ") || line.startsWith("auth ")) {
                // "AUTH PLAIN <credentials>" keeps only the mechanism and shows "AUTH PLAIN ***".
                const QByteArray mechanism = line.mid(5).split(' ').value(0);
                shown = "AUTH " + mechanism + " ***";
                state.inAuth = true;
            } else if (state.inAuth) {
                shown = "***";
            }
        } else if (type == CURLINFO_HEADER_IN) {
            // The answer to QUIT says nothing about the message.
            if (!line.startsWith("221")) {
                state.lastReply = line;
            }
            if (state.inAuth) {
                // 334 is a challenge inside AUTH; the first other reply is the verdict and ends
                // the masking.
                if (line.startsWith("334")) {
                    shown = "334 ***";
                } else {
                    state.inAuth = false;
                }
            }
        }
        // Checked so the strings are only built when debug output is on.
        if (lcMail().isDebugEnabled()) {
            const char *direction = type == CURLINFO_HEADER_OUT ? "> " : type == CURLINFO_HEADER_IN ? "< " : "* ";
            qCDebug(lcMail).noquote() << direction + QString::fromUtf8(shown);
        }
    }
}

// Only libcurl's own notes and the command and reply lines get through. Data chunks, which carry
// the message, are never passed on. libcurl requires the return of 0.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto &state = *static_cast<TransferState *>(user);
    if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT) {
        logLines(state, type, QByteArray(data, qsizetype(size)));
    }
    return 0;
}

// Only the upload count matters for SMTP. Returning 1 makes libcurl stop with
// CURLE_ABORTED_BY_CALLBACK, which perform() turns into Cancelled.
int onTransferProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto &state = *static_cast<TransferState *>(user);
    if (state.abort->load()) {
        return 1;
    }
    // The first call reports at once, later ones at most every 100 ms.
    if (!state.sinceProgress.isValid() || state.sinceProgress.elapsed() >= 100) {
        state.sinceProgress.start();
        state.progress(qint64(uploaded));
    }
    return 0;
}

} // namespace

CurlMailer::CurlMailer(CurlMailerSettings settings)
    : m_settings(std::move(settings))
{
    // A function-local static: the global set-up runs once, when the first mailer is made, and its
    // clean-up runs at program exit.
    static CurlGlobal global;
    // The thread starts at once and runs until the destructor sets m_stopping.
    m_worker = std::thread([this]() {
        run();
    });
}

CurlMailer::~CurlMailer()
{
    {
        // The flags are set under the mutex so run()'s wait predicate sees them. m_abort stops a
        // transfer in progress at its next progress callback. Queued jobs are dropped without
        // their done callbacks.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_abort = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // Waits for the current transfer to end, which the abort flag makes quick.
    m_worker.join();
}

void CurlMailer::send(MailMessage message, QObject *context, Done done, Progress progress)
{
    // m_nextId and m_callbacks are used on the creating thread only. The callbacks are stored
    // before the job is queued, so the posted finish() finds them.
    const quint64 id = ++m_nextId;
    m_callbacks.insert(id, Callbacks{context, std::move(done), std::move(progress)});
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(Job{id, std::move(message)});
    }
    m_wake.notify_one();
}

void CurlMailer::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this]() {
                return m_stopping || !m_queue.empty();
            });
            // Stopping is checked before the queue, so jobs still waiting are never started.
            if (m_stopping) {
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs outside the lock, so send() can queue more while a message goes out.
        const MailOutcome outcome = deliver(job);
        // Only the recipient's domain reaches the log, not the full address.
        const QString domain = mail::domainOf(job.message.to);
        if (outcome.accepted()) {
            qCInfo(lcMail) << "message to a recipient at" << domain << "accepted:" << outcome.detail;
        } else {
            qCWarning(lcMail) << "message to a recipient at" << domain << "not sent:" << outcome.detail;
        }
        // The outcome is copied into the lambda; finish() runs later on m_home's thread.
        QMetaObject::invokeMethod(
            &m_home,
            [this, id = job.id, outcome]() {
                finish(id, outcome);
            },
            Qt::QueuedConnection);
    }
}

void CurlMailer::finish(quint64 id, const MailOutcome &outcome)
{
    // take() removes the entry in every case. A context that was destroyed leaves the QPointer
    // null, and then done is skipped.
    const Callbacks callbacks = m_callbacks.take(id);
    if (callbacks.context && callbacks.done) {
        callbacks.done(outcome);
    }
}

void CurlMailer::reportProgress(quint64 id, qint64 sent, qint64 total)
{
    // Called from the worker thread. Posts land in order, so progress for a job arrives before its
    // finish(), and later ones find no entry.
    QMetaObject::invokeMethod(
        &m_home,
        [this, id, sent, total]() {
            const auto found = m_callbacks.constFind(id);
            if (found != m_callbacks.constEnd() && found->context && found->progress) {
                found->progress(sent, total);
            }
        },
        Qt::QueuedConnection);
}

MailOutcome CurlMailer::deliver(const Job &job)
{
    const MailMessage &message = job.message;
    if (const Status checked = mail::checkMessage(message); !checked) {
        return {MailOutcome::Kind::Invalid, 0, checked.error()};
    }
    QList<mail::ServerAddress> routes;
    bool login = false;
    // The account's own server wins. Only there is a login attempted, and only with a non-empty
    // user.
    if (!message.account.server.trimmed().isEmpty()) {
        const auto server = mail::parseServerAddress(message.account.server);
        if (!server) {
            return {MailOutcome::Kind::Invalid, 0, QStringLiteral("the mail server setting is not host[:port]")};
        }
        routes.append(*server);
        login = !message.account.user.isEmpty();
    } else if (!m_settings.relay.isEmpty()) {
        const auto relay = mail::parseServerAddress(m_settings.relay);
        if (!relay) {
            return {MailOutcome::Kind::Invalid, 0, QStringLiteral("the relay setting is not host[:port]")};
        }
        routes.append(*relay);
    } else {
        const QString domain = mail::domainOf(message.to);
        const QStringList exchangers =
            m_settings.lookupExchangers ? m_settings.lookupExchangers(domain) : lookupMailExchangers(domain);
        for (const QString &host : exchangers) {
            // The host is parsed with the exchanger port as default. Port and plain start are then
            // forced, so STARTTLS is tried on every exchanger.
            if (auto exchanger = mail::parseServerAddress(host, m_settings.exchangerPort)) {
                exchanger->port = m_settings.exchangerPort;
                exchanger->implicitTls = false;
                routes.append(*exchanger);
            }
        }
        if (routes.isEmpty()) {
            return {MailOutcome::Kind::Unreachable, 0, QStringLiteral("no mail exchanger for %1").arg(domain)};
        }
    }
    MailOutcome outcome;
    for (const mail::ServerAddress &route : routes) {
        outcome = perform(job, route, login);
        // Only Unreachable tries the next route. Acceptance, refusal, bad input or cancellation
        // ends the loop, and so does an abort.
        if (outcome.kind != MailOutcome::Kind::Unreachable || m_abort) {
            break;
        }
    }
    return outcome;
}

MailOutcome CurlMailer::perform(const Job &job, const mail::ServerAddress &server, bool login)
{
    const MailMessage &message = job.message;
    // Declared first, so it is destroyed last. The lists and the mime that libcurl points at
    // outlive curl_easy_perform and are freed before the handle.
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        return {MailOutcome::Kind::Unreachable, 0, QStringLiteral("libcurl could not start a transfer")};
    }
    CURL *h = curl.get();
    const QByteArray body = mail::bodyWithCrLf(message.body);

    TransferState state;
    state.mailer = this;
    state.id = job.id;
    state.abort = &m_abort;
    state.estimate = estimateSize(message, body);

    // IPv6 literals need brackets in the URL: "::1" becomes "[::1]".
    const QString host =
        server.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + server.host + QLatin1Char(']') : server.host;
    const QString helo = m_settings.heloName.isEmpty() ? QStringLiteral("localhost") : m_settings.heloName;
    const QByteArray url = (server.implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")).toLatin1() +
        host.toLatin1() + ':' + QByteArray::number(server.port) + '/' + QUrl::toPercentEncoding(helo);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // The transfer runs on a worker thread, so libcurl must not use signals for its timeouts.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // The connection ends with its transfer. A transfer that was abandoned then closes at once,
    // instead of waiting at clean-up for the server to answer a QUIT.
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    // smtps needs TLS from the start. Otherwise TLS is used when STARTTLS is offered, and the
    // session stays plain when it is not.
    curl_easy_setopt(h, CURLOPT_USE_SSL, server.implicitTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(m_settings.caFile);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_settings.connectTimeoutMsecs));
    // Rounded up to whole seconds: 60000 gives 60 and 1500 gives 2. A setting of 0 still gives 1.
    const long responseSecs = std::max(1L, long((m_settings.responseTimeoutMsecs + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSecs);
    // A server that stops taking data while the message is sent is as silent as one that stops
    // answering.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte per second over that time ends the transfer with CURLE_OPERATION_TIMEDOUT,
    // which gives Unreachable below.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, responseSecs);

    const QByteArray user = message.account.user.toUtf8();
    const QByteArray password = message.account.password.toUtf8();
    if (login) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = '<' + message.from.toLatin1() + '>';
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    ListPtr recipients;
    append(recipients, '<' + message.to.toLatin1() + '>');
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());

    // With a MIME body, libcurl sends these as the top-level message headers.
    ListPtr headers;
    append(headers, "Date: " + mail::headerDate(QDateTime::currentDateTime()));
    append(headers, "From: <" + message.from.toLatin1() + '>');
    append(headers, "To: <" + message.to.toLatin1() + '>');
    append(headers, "Subject: " + mail::encodeHeaderText(message.subject));
    append(headers, "Message-ID: " + mail::newMessageId(message.from, helo));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(h));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const QString &path : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        // The file is opened and read while the message is sent, never held whole in memory.
        if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK) {
            // The early return frees the handle, the lists and the mime through their owners.
            return {MailOutcome::Kind::Invalid, 0, QStringLiteral("the attachment %1 cannot be read").arg(path)};
        }
        curl_mime_filename(part, mail::encodeFileName(QFileInfo(path).fileName()).constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());

    // Without VERBOSE the debug callback gets nothing, and lastReply stays empty.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &state);
    // The transfer callback is only called when progress is switched on.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onTransferProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);

    const CURLcode code = curl_easy_perform(h);
    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    const QString where = hostForLog(server);
    const QString said = QString::fromUtf8(state.lastReply);
    if (code == CURLE_OK) {
        // The throttled callback may have skipped the end, so a full bar is sent explicitly.
        reportProgress(job.id, state.estimate, state.estimate);
        return {MailOutcome::Kind::Accepted, reply, where + QStringLiteral(": ") + said};
    }
    const QString error = QString::fromUtf8(curl_easy_strerror(code));
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        return {MailOutcome::Kind::Cancelled, reply, where + QStringLiteral(": cancelled")};
    case CURLE_READ_ERROR:
        return {MailOutcome::Kind::Invalid, reply, where + QStringLiteral(": an attachment could not be read")};
    case CURLE_LOGIN_DENIED:
        return {MailOutcome::Kind::Refused, reply, where + QStringLiteral(": login refused: ") + said};
    default:
        break;
    }
    // A reply of 400 or more means the server said no, so other routes are not tried. Example: a
    // 550 to RCPT gives Refused. After a timeout the code may be left over from an earlier reply,
    // so it counts as unreachable.
    if (reply >= 400 && code != CURLE_OPERATION_TIMEDOUT) {
        return {MailOutcome::Kind::Refused, reply, where + QStringLiteral(": refused: ") + said};
    }
    // Unreachable lets deliver() try the next exchanger.
    return {MailOutcome::Kind::Unreachable, reply, where + QStringLiteral(": ") + error};
}

} // namespace tavolin
