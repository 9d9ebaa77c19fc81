#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace tavolin {

// What happened to a job, in the order the spooler reports use (values 0 to 7).
enum TPBJobStatus { jsNone, jsNew, jsProcessing, jsPaused, jsResumed, jsAborted, jsCompleted, jsError };

// One report about one print job, copied for every event.
struct TPBJobInformation
{
    int printerIndex = -1; // position of the queue in the spooler's list of queues
    QString printerName;
    QString portName; // the queue's device
    QString serverName;
    QString shareName;
    QString machineName; // computer that sent the job
    QString userName; // user who sent the job
    QString document;
    int pagesPrinted = 0;
    int totalPages = 0; // pages of all documents of the job; 0 while unknown
    qint64 bytesPrinted = 0;
    qint64 totalBytes = 0;
    int jobId = 0;
    TPBJobStatus status = jsNone;

    // A server may reuse job ids after a crash; the uuid names one job for good.
    QString uuid;
    // Held for the kiosk's decision, with all its documents arrived (and counted).
    bool held = false;
    // Pages of each document, in order; -1 where a document's pages cannot be counted.
    QList<int> documentPages;
    // Pages the submitter stated for the whole job (0: none stated).
    int statedPages = 0;
    int copies = 1;
};

// The status's name, for the log ("jsNew").
QString jobStatusName(TPBJobStatus status);

enum class PrintCommand { Hold, Release, Cancel };

// The print spooler's queues, watched for job events, and commands on one job at a time.
//
// Reports arrive on the thread that owns this object, in the order they happened; no call
// waits for the spooler. A job that a queue holds is reported as `jsNew` with `held` set once
// its documents have arrived, and once more each time it is held again after a release.
class PrintSpooler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PrintSpooler() override = default;

    // Starts watching the queues. Jobs that are already held are reported as new.
    virtual void start() = 0;
    // Stops watching; no report arrives after it returns.
    virtual void stop() = 0;
    // Holds, releases or cancels that job on its own queue. The outcome is reported by
    // commandFinished; a cancelled job is also reported as `jsAborted`.
    virtual void send(PrintCommand command, const TPBJobInformation &job) = 0;

Q_SIGNALS:
    void jobReported(const tavolin::TPBJobInformation &job);
    // `error` is empty when the command was carried out.
    void commandFinished(tavolin::PrintCommand command, const tavolin::TPBJobInformation &job, const QString &error);
};

} // namespace tavolin

Q_DECLARE_METATYPE(tavolin::TPBJobInformation)
Q_DECLARE_METATYPE(tavolin::PrintCommand)
