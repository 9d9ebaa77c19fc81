#include "platform/linux/CupsPrintSpooler.h"

#include "platform/DocumentPages.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSet>
#include <QTemporaryFile>

#include <cups/cups.h>
#include <cups/ipp.h>

#include <time.h>

#include <map>
#include <set>
#include <vector>

Q_LOGGING_CATEGORY(lcPrint, "tavolin.print")

namespace tavolin {

namespace {

constexpr const char *ServerUri = "ipp://localhost/";
constexpr int ConnectTimeoutMsecs = 5000;
constexpr double RequestTimeoutSeconds = 10.0;

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// A 401 must fail at once: there is nobody at a terminal to type a password.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    return nullptr;
}

qint64 threadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

QString text(ipp_t *ipp, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    const char *value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

int integer(ipp_t *ipp, const char *name, int fallback = 0)
{
    ipp_attribute_t *attr = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    if (!attr) {
        return fallback;
    }
    const ipp_tag_t tag = ippGetValueTag(attr);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM) {
        return fallback;
    }
    return ippGetInteger(attr, 0);
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// A request that failed in transport (no reply, a broken connection, a server going down),
// as opposed to a reply that refuses the operation or asks for a password.
bool transportFailed(ipp_t *response)
{
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        return true;
    }
    return !response && status != IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED &&
        status != IPP_STATUS_ERROR_NOT_AUTHENTICATED && status != IPP_STATUS_ERROR_NOT_AUTHORIZED &&
        status != IPP_STATUS_ERROR_FORBIDDEN;
}

QString queueFromUri(const QString &uri)
{
    return uri.section(QLatin1Char('/'), -1);
}

TPBJobStatus statusOf(int state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return jsResumed;
    case IPP_JSTATE_HELD:
        return jsPaused;
    case IPP_JSTATE_PROCESSING:
        return jsProcessing;
    case IPP_JSTATE_STOPPED:
        return jsError;
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return jsAborted;
    case IPP_JSTATE_COMPLETED:
        return jsCompleted;
    default:
        return jsNone;
    }
}

const char *const JobAttributes[] = {"job-id", "job-uuid", "job-state", "job-hold-until", "job-printer-uri", "job-name",
    "job-originating-user-name", "job-originating-host-name", "number-of-documents", "copies", "job-impressions",
    "job-impressions-completed", "job-k-octets", "job-k-octets-processed"};

const char *const PrinterAttributes[] = {
    "printer-name", "device-uri", "printer-is-shared", "job-hold-until-default", "printer-type"};

const char *const Events[] = {"job-created", "job-state-changed", "job-completed", "job-stopped", "job-config-changed"};

} // namespace

// The worker thread's side: the connection, the subscription and what it knows of each job.
// Only the worker thread touches it.
class CupsPrintSpooler::Worker
{
public:
    explicit Worker(CupsPrintSpooler &owner)
        : m_owner(owner)
        , m_options(owner.m_options)
    { }

    void run()
    {
        if (!m_options.server.isEmpty()) {
            cupsSetServer(m_options.server.toLocal8Bit().constData());
        }
        cupsSetPasswordCB2(noPassword, nullptr);
        m_user = QByteArray(cupsUser());

        QElapsedTimer clock;
        clock.start();
        qint64 nextPoll = 0;
        qint64 nextConnect = 0;
        for (;;) {
            const qint64 now = clock.elapsed();
            if (!m_http && now >= nextConnect) {
                if (!connect()) {
                    nextConnect = now + m_options.retryMsecs;
                }
                nextPoll = now;
            }
            if (m_http) {
                runCommands();
            }
            if (m_http && clock.elapsed() >= nextPoll) {
                const qint64 cpuBefore = threadCpuNanos();
                poll();
                m_owner.m_pollCpuNanos += threadCpuNanos() - cpuBefore;
                ++m_owner.m_polls;
                nextPoll = clock.elapsed() + m_options.pollMsecs;
                if (!m_http) {
                    nextConnect = clock.elapsed() + m_options.retryMsecs;
                }
            }
            const qint64 wake = m_http ? nextPoll : nextConnect;
            if (!m_owner.waitFor(int(qBound<qint64>(0, wake - clock.elapsed(), qint64(60'000))))) {
                break;
            }
        }
        runCommands();
        finish();
    }

private:
    struct Queue
    {
        int index = -1;
        QString device;
        bool shared = false;
    };
    struct Tracked
    {
        QString uuid;
        bool reportedNew = false;
        bool reportedHeld = false; // reported as held in the current held period
        int documents = 0; // documents counted for that report
    };

    // Connection, queues, subscription and the jobs there are now.
    bool connect()
    {
        const QByteArray host = cupsServer();
        http_t *http = httpConnect2(
            host.constData(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMsecs, nullptr);
        if (!http) {
            if (!m_reportedUnreachable) {
                qCWarning(lcPrint).noquote() << "the print server" << host << "cannot be reached; trying again";
                m_reportedUnreachable = true;
            }
            return false;
        }
        httpSetTimeout(http, RequestTimeoutSeconds, nullptr, nullptr);
        m_http = http;
        ++m_owner.m_connections;
        if (m_reportedUnreachable) {
            qCInfo(lcPrint).noquote() << "the print server" << host << "is back";
            m_reportedUnreachable = false;
        }
        if (!loadQueues()) {
            disconnect();
            return false;
        }
        // A subscription that survived a restart of the server keeps its events from then on;
        // the jobs are listed again for what happened while it was away.
        if (m_subscription == 0 && !subscribe()) {
            disconnect();
            return false;
        }
        listJobs();
        return m_http != nullptr;
    }

    void disconnect()
    {
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
    }

    Ipp newRequest(ipp_op_t operation, const char *uriName, const QByteArray &uri) const
    {
        Ipp request(ippNewRequest(operation));
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.constData());
        ippAddString(
            request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, m_user.constData());
        return request;
    }

    // Sends a request; a transport failure drops the connection so that the loop reconnects.
    // The reply is null when there is none; callers test m_http to tell a lost server.
    Ipp perform(Ipp request, const char *what)
    {
        Ipp response(cupsDoRequest(m_http, request.release(), "/"));
        if (transportFailed(response.get())) {
            qCWarning(lcPrint).noquote() << what << "failed:" << lastError() << "- reconnecting";
            disconnect();
            return nullptr;
        }
        return response;
    }

    static bool failed(const Ipp &response)
    {
        return !response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE;
    }

    bool loadQueues()
    {
        Ipp request(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
        ippAddString(
            request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, m_user.constData());
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
            int(std::size(PrinterAttributes)), nullptr, PrinterAttributes);
        Ipp response = perform(std::move(request), "listing the queues");
        if (!m_http) {
            return false;
        }
        m_queues.clear();
        if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
            return true; // no queue yet
        }
        if (failed(response)) {
            qCWarning(lcPrint).noquote() << "the queues cannot be listed:" << lastError();
            return true;
        }
        QString name;
        Queue queue;
        QString holdDefault;
        auto finishQueue = [&]() {
            if (!name.isEmpty()) {
                queue.index = int(m_queues.size());
                m_queues[name] = queue;
                warnIfNotHolding(name, holdDefault);
            }
            name.clear();
            queue = Queue();
            holdDefault.clear();
        };
        for (ipp_attribute_t *attr = ippFirstAttribute(response.get()); attr; attr = ippNextAttribute(response.get())) {
            const char *attrName = ippGetName(attr);
            if (!attrName) {
                finishQueue();
                continue;
            }
            if (ippGetGroupTag(attr) != IPP_TAG_PRINTER) {
                continue;
            }
            const QByteArray key(attrName);
            if (key == "printer-name") {
                name = QString::fromUtf8(ippGetString(attr, 0, nullptr));
            } else if (key == "device-uri") {
                queue.device = QString::fromUtf8(ippGetString(attr, 0, nullptr));
            } else if (key == "printer-is-shared") {
                queue.shared = ippGetBoolean(attr, 0);
            } else if (key == "job-hold-until-default") {
                holdDefault = QString::fromUtf8(ippGetString(attr, 0, nullptr));
            }
        }
        finishQueue();
        return true;
    }

    void warnIfNotHolding(const QString &queue, const QString &holdDefault)
    {
        if (!watched(queue) || holdDefault == QLatin1String("indefinite") || m_warnedQueues.contains(queue)) {
            return;
        }
        m_warnedQueues.insert(queue);
        qCWarning(lcPrint).noquote() << "queue" << queue << "does not hold new jobs (job-hold-until-default is"
                                     << (holdDefault.isEmpty() ? QStringLiteral("not set") : holdDefault)
                                     << "): jobs may print before they are paid; set it with: lpadmin -p" << queue
                                     << "-o job-hold-until-default=indefinite";
    }

    bool watched(const QString &queue) const { return m_options.queues.isEmpty() || m_options.queues.contains(queue); }

    bool subscribe()
    {
        Ipp request = newRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, "printer-uri", ServerUri);
        ippAddStrings(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", int(std::size(Events)),
            nullptr, Events);
        ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
        ippAddInteger(
            request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", m_options.leaseSeconds);
        Ipp response = perform(std::move(request), "subscribing to job events");
        if (!m_http) {
            return false;
        }
        const int id = integer(response.get(), "notify-subscription-id");
        if (failed(response) || id <= 0) {
            qCWarning(lcPrint).noquote() << "no subscription to job events:" << lastError();
            return false;
        }
        m_subscription = id;
        m_nextSequence = 1;
        m_renewAt = QDeadlineTimer(qint64(m_options.leaseSeconds) * 1000 / 2);
        ++m_owner.m_subscriptions;
        qCDebug(lcPrint) << "subscribed to job events, subscription" << id;
        return true;
    }

    void renew()
    {
        Ipp request = newRequest(IPP_OP_RENEW_SUBSCRIPTION, "printer-uri", ServerUri);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_subscription);
        ippAddInteger(
            request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", m_options.leaseSeconds);
        Ipp response = perform(std::move(request), "renewing the subscription");
        if (!m_http) {
            return;
        }
        if (failed(response)) {
            qCWarning(lcPrint).noquote() << "the subscription could not be renewed:" << lastError();
            resubscribe();
            return;
        }
        m_renewAt = QDeadlineTimer(qint64(m_options.leaseSeconds) * 1000 / 2);
    }

    // The subscription is gone (a server restart lost it, or its lease ran out): a new one, and
    // the jobs listed again, since the events in between are lost.
    void resubscribe()
    {
        m_subscription = 0;
        if (subscribe()) {
            listJobs();
        }
    }

    void unsubscribe()
    {
        if (!m_http || m_subscription == 0) {
            return;
        }
        Ipp request = newRequest(IPP_OP_CANCEL_SUBSCRIPTION, "printer-uri", ServerUri);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_subscription);
        Ipp response = perform(std::move(request), "cancelling the subscription");
        m_subscription = 0;
    }

    void finish()
    {
        unsubscribe();
        disconnect();
    }

    struct Event
    {
        int jobId = 0;
        bool created = false;
    };

    void poll()
    {
        if (m_subscription == 0) {
            resubscribe();
            if (!m_http || m_subscription == 0) {
                return;
            }
        }
        if (m_renewAt.hasExpired()) {
            renew();
            if (!m_http) {
                return;
            }
        }
        Ipp request = newRequest(IPP_OP_GET_NOTIFICATIONS, "printer-uri", ServerUri);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", m_subscription);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", m_nextSequence);
        ippAddBoolean(request.get(), IPP_TAG_OPERATION, "notify-wait", 0);
        Ipp response = perform(std::move(request), "reading job events");
        if (!m_http) {
            return;
        }
        if (response && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
            qCInfo(lcPrint) << "the subscription to job events is gone; subscribing again";
            resubscribe();
            return;
        }
        if (failed(response)) {
            qCWarning(lcPrint).noquote() << "job events cannot be read:" << lastError();
            return;
        }

        // Events in order, one entry per job: what a job is now is read from the job itself.
        std::vector<Event> events;
        Event current;
        auto endEvent = [&]() {
            if (current.jobId <= 0) {
                return;
            }
            auto it = std::find_if(events.begin(), events.end(), [&](const Event &e) {
                return e.jobId == current.jobId;
            });
            if (it == events.end()) {
                events.push_back(current);
            } else {
                it->created = it->created || current.created;
            }
            current = Event();
        };
        for (ipp_attribute_t *attr = ippFirstAttribute(response.get()); attr; attr = ippNextAttribute(response.get())) {
            const char *name = ippGetName(attr);
            if (!name) {
                endEvent();
                continue;
            }
            if (ippGetGroupTag(attr) != IPP_TAG_EVENT_NOTIFICATION) {
                continue;
            }
            const QByteArray key(name);
            if (key == "notify-sequence-number") {
                m_nextSequence = std::max(m_nextSequence, ippGetInteger(attr, 0) + 1);
            } else if (key == "notify-job-id") {
                current.jobId = ippGetInteger(attr, 0);
            } else if (key == "notify-subscribed-event") {
                current.created = qstrcmp(ippGetString(attr, 0, nullptr), "job-created") == 0;
            }
        }
        endEvent();

        for (const Event &event : events) {
            m_incoming.erase(event.jobId);
            if (!m_http) {
                return;
            }
            examine(event.jobId, event.created);
        }
        // Jobs whose documents were still arriving: nothing is announced when they are in.
        const std::set<int> incoming = m_incoming;
        for (int id : incoming) {
            if (!m_http) {
                return;
            }
            examine(id, false);
        }
    }

    void listJobs()
    {
        Ipp request = newRequest(IPP_OP_GET_JOBS, "printer-uri", ServerUri);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
        const char *wanted[] = {"job-id"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
        Ipp response = perform(std::move(request), "listing the jobs");
        if (!m_http) {
            return;
        }
        std::set<int> present;
        if (!failed(response)) {
            for (ipp_attribute_t *attr = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER); attr;
                 attr = ippFindNextAttribute(response.get(), "job-id", IPP_TAG_INTEGER)) {
                present.insert(ippGetInteger(attr, 0));
            }
        }
        for (int id : present) {
            if (!m_http) {
                return;
            }
            examine(id, false);
        }
        // Jobs known from before that are no longer waiting: their end was missed.
        std::vector<int> missed;
        for (const auto &[id, tracked] : m_jobs) {
            if (!present.contains(id)) {
                missed.push_back(id);
            }
        }
        for (int id : missed) {
            if (!m_http) {
                return;
            }
            examine(id, false);
        }
    }

    Ipp jobAttributes(int jobId)
    {
        Ipp request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES, "printer-uri", ServerUri);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
            int(std::size(JobAttributes)), nullptr, JobAttributes);
        return perform(std::move(request), "reading a job");
    }

    TPBJobInformation record(ipp_t *job) const
    {
        TPBJobInformation info;
        info.jobId = integer(job, "job-id");
        info.uuid = text(job, "job-uuid");
        info.printerName = queueFromUri(text(job, "job-printer-uri"));
        const auto queue = m_queues.find(info.printerName);
        if (queue != m_queues.end()) {
            info.printerIndex = queue->second.index;
            info.portName = queue->second.device;
            info.shareName = queue->second.shared ? info.printerName : QString();
        }
        info.serverName = QString::fromLocal8Bit(cupsServer());
        info.machineName = text(job, "job-originating-host-name");
        info.userName = text(job, "job-originating-user-name");
        info.document = text(job, "job-name");
        info.pagesPrinted = integer(job, "job-impressions-completed");
        info.statedPages = integer(job, "job-impressions");
        info.totalBytes = qint64(integer(job, "job-k-octets")) * 1024;
        info.bytesPrinted = qint64(integer(job, "job-k-octets-processed")) * 1024;
        info.copies = std::max(1, integer(job, "copies", 1));
        return info;
    }

    // Reports a job that has gone from the server (purged, or lost in a crash).
    void reportGone(int jobId, const Tracked &tracked)
    {
        TPBJobInformation info;
        info.jobId = jobId;
        info.uuid = tracked.uuid;
        info.status = jsAborted;
        m_owner.post(Report{false, PrintCommand::Release, info, {}});
    }

    // Reads what the job is now and reports it when the kiosk must know.
    void examine(int jobId, bool created)
    {
        Ipp job = jobAttributes(jobId);
        if (!m_http) {
            return;
        }
        auto tracked = m_jobs.find(jobId);
        if (job && ippGetStatusCode(job.get()) == IPP_STATUS_ERROR_NOT_FOUND) {
            m_incoming.erase(jobId);
            if (tracked != m_jobs.end()) {
                reportGone(jobId, tracked->second);
                m_jobs.erase(tracked);
            }
            return;
        }
        if (failed(job)) {
            qCWarning(lcPrint).noquote() << "job" << jobId << "cannot be read:" << lastError();
            return;
        }
        TPBJobInformation info = record(job.get());
        if (!m_queues.contains(info.printerName)) {
            // A queue added since the list was read.
            loadQueues();
            info = record(job.get());
        }
        if (!watched(info.printerName)) {
            return;
        }
        if (tracked != m_jobs.end() && tracked->second.uuid != info.uuid) {
            // The id names another job now: the one known under it is gone.
            reportGone(jobId, tracked->second);
            m_jobs.erase(tracked);
            tracked = m_jobs.end();
        }
        if (tracked == m_jobs.end()) {
            tracked = m_jobs.emplace(jobId, Tracked{info.uuid}).first;
        }
        Tracked &known = tracked->second;

        const int state = integer(job.get(), "job-state");
        const bool holdSet = text(job.get(), "job-hold-until") != QLatin1String("no-hold");
        const int documents = integer(job.get(), "number-of-documents");
        if (state == IPP_JSTATE_HELD && holdSet) {
            if (documents == 0) {
                m_incoming.insert(jobId);
                return;
            }
            m_incoming.erase(jobId);
            if (known.reportedHeld && known.documents == documents) {
                return;
            }
            info.documentPages = countPages(jobId, documents);
            if (!m_http) {
                return;
            }
            info.totalPages = 0;
            if (!info.documentPages.contains(-1)) {
                for (int pages : std::as_const(info.documentPages)) {
                    info.totalPages += pages;
                }
            }
            info.status = jsNew;
            info.held = true;
            known.reportedNew = true;
            known.reportedHeld = true;
            known.documents = documents;
            m_owner.post(Report{false, PrintCommand::Release, info, {}});
            return;
        }
        if (state == IPP_JSTATE_HELD) {
            // Held only while its document arrives, on a queue that does not hold jobs.
            m_incoming.insert(jobId);
        } else {
            m_incoming.erase(jobId);
        }
        known.reportedHeld = false;
        const bool finished = state >= IPP_JSTATE_CANCELED;
        if (!known.reportedNew && (created || !finished)) {
            info.status = jsNew;
            known.reportedNew = true;
        } else {
            info.status = statusOf(state);
        }
        if (info.status != jsNone) {
            m_owner.post(Report{false, PrintCommand::Release, info, {}});
        }
        if (finished) {
            m_jobs.erase(jobId);
        }
    }

    // The pages of each document, fetched from the server; -1 where they cannot be counted.
    QList<int> countPages(int jobId, int documents)
    {
        QList<int> pages;
        for (int number = 1; number <= documents; ++number) {
            QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tavolin-print-XXXXXX"));
            if (!file.open()) {
                qCWarning(lcPrint) << "no temporary file for a print document:" << file.errorString();
                pages.append(-1);
                continue;
            }
            Ipp request = newRequest(IPP_OP_CUPS_GET_DOCUMENT, "printer-uri", ServerUri);
            ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
            ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "document-number", number);
            Ipp response(cupsDoIORequest(m_http, request.release(), "/", -1, file.handle()));
            if (transportFailed(response.get())) {
                qCWarning(lcPrint).noquote() << "reading a print document failed:" << lastError() << "- reconnecting";
                disconnect();
                return pages;
            }
            if (failed(response)) {
                qCWarning(lcPrint).noquote() << "document" << number << "of job" << jobId
                                             << "cannot be read, so its pages are not known:" << lastError();
                pages.append(-1);
                continue;
            }
            file.flush();
            pages.append(documentPages(file.fileName()).value_or(-1));
        }
        return pages;
    }

    void runCommands()
    {
        for (const Queued &queued : m_owner.takeCommands()) {
            const QString error = m_http ? execute(queued.command, queued.job) : QStringLiteral("no print server");
            m_owner.post(Report{true, queued.command, queued.job, error});
        }
    }

    QString execute(PrintCommand command, const TPBJobInformation &job)
    {
        Ipp current = jobAttributes(job.jobId);
        if (!m_http) {
            return QStringLiteral("the print server went away");
        }
        if (failed(current) || text(current.get(), "job-uuid") != job.uuid) {
            return QStringLiteral("the job is gone");
        }
        const int state = integer(current.get(), "job-state");
        auto tracked = m_jobs.find(job.jobId);
        if (command == PrintCommand::Release) {
            if (state != IPP_JSTATE_HELD) {
                // Released already (by the operator, say): it prints, as asked.
                return {};
            }
            if (integer(current.get(), "number-of-documents") > job.documentPages.size()) {
                // A document came after the price was set: the job is priced and asked again.
                if (tracked != m_jobs.end()) {
                    tracked->second.reportedHeld = false;
                }
                m_incoming.insert(job.jobId);
                return QStringLiteral("documents were added after the price was set");
            }
        }
        if (command == PrintCommand::Cancel && state >= IPP_JSTATE_CANCELED) {
            return state == IPP_JSTATE_COMPLETED ? QStringLiteral("the job has printed already") : QString();
        }

        const ipp_op_t operation = command == PrintCommand::Hold ? IPP_OP_HOLD_JOB
            : command == PrintCommand::Release                   ? IPP_OP_RELEASE_JOB
                                                                 : IPP_OP_CANCEL_JOB;
        // Addressed to the job's own queue, as the server names it.
        Ipp request = newRequest(operation, "printer-uri", text(current.get(), "job-printer-uri").toUtf8());
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
        if (command == PrintCommand::Hold) {
            ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
        }
        Ipp response = perform(std::move(request), "a job command");
        if (!m_http) {
            return QStringLiteral("the print server went away");
        }
        if (failed(response)) {
            return lastError();
        }
        if (tracked != m_jobs.end()) {
            tracked->second.reportedHeld = false;
        }
        if (command == PrintCommand::Cancel) {
            // A held job that is cancelled sends no event: this reply is its end.
            TPBJobInformation cancelled = job;
            cancelled.status = jsAborted;
            cancelled.held = false;
            m_owner.post(Report{false, PrintCommand::Cancel, cancelled, {}});
            m_jobs.erase(job.jobId);
            m_incoming.erase(job.jobId);
        }
        return {};
    }

    CupsPrintSpooler &m_owner;
    const Options &m_options;
    QByteArray m_user;
    http_t *m_http = nullptr;
    bool m_reportedUnreachable = false;
    std::map<QString, Queue> m_queues;
    QSet<QString> m_warnedQueues;
    int m_subscription = 0;
    int m_nextSequence = 1;
    QDeadlineTimer m_renewAt;
    std::map<int, Tracked> m_jobs;
    std::set<int> m_incoming;
};

CupsPrintSpooler::CupsPrintSpooler(Options options, QObject *parent)
    : PrintSpooler(parent)
    , m_options(std::move(options))
{
    qRegisterMetaType<TPBJobInformation>();
    qRegisterMetaType<PrintCommand>();
}

CupsPrintSpooler::~CupsPrintSpooler()
{
    stop();
}

void CupsPrintSpooler::start()
{
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable() || m_stopped) {
        return;
    }
    m_thread = std::thread([this]() {
        Worker worker(*this);
        worker.run();
    });
}

void CupsPrintSpooler::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_reports.clear();
}

void CupsPrintSpooler::send(PrintCommand command, const TPBJobInformation &job)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(Queued{command, job});
    }
    m_wake.notify_all();
}

CupsPrintSpooler::Statistics CupsPrintSpooler::statistics() const
{
    return Statistics{m_polls.load(), m_pollCpuNanos.load(), m_subscriptions.load(), m_connections.load()};
}

void CupsPrintSpooler::post(Report report)
{
    std::lock_guard lock(m_mutex);
    m_reports.append(std::move(report));
    if (!m_deliveryPosted) {
        m_deliveryPosted = true;
        QMetaObject::invokeMethod(this, &CupsPrintSpooler::deliver, Qt::QueuedConnection);
    }
}

std::deque<CupsPrintSpooler::Queued> CupsPrintSpooler::takeCommands()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_commands, {});
}

bool CupsPrintSpooler::waitFor(int msecs)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(msecs), [this]() {
        return m_stopping || !m_commands.empty();
    });
    return !m_stopping;
}

void CupsPrintSpooler::deliver()
{
    QList<Report> reports;
    {
        std::lock_guard lock(m_mutex);
        reports.swap(m_reports);
        m_deliveryPosted = false;
        if (m_stopped) {
            return;
        }
    }
    for (const Report &report : std::as_const(reports)) {
        if (report.isCommand) {
            Q_EMIT commandFinished(report.command, report.job, report.error);
        } else {
            Q_EMIT jobReported(report.job);
        }
    }
}

} // namespace tavolin
