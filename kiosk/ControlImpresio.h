#pragma once

#include "kiosk/PrintCharge.h"
#include "platform/PrintSpooler.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tavolin {

class Terminal;
class TfrmMenuPrincipal;

// The print monitor: the spooler's reports about the terminal's queues, passed on as new,
// changed and ended jobs. The spooler gathers them on its own thread; they arrive here on the
// kiosk's thread, in the order they happened.
class TPBPrintersMonitor : public QObject
{
    Q_OBJECT
public:
    TPBPrintersMonitor(PrintSpooler &spooler, QObject *owner);
    // Stops watching: no event arrives once the monitor is gone.
    ~TPBPrintersMonitor() override;

    bool Active() const { return m_active; }
    // True starts watching the queues; false stops it for good.
    void setActive(bool active);

    PrintSpooler &spooler() const { return m_spooler; }

Q_SIGNALS:
    void OnNewJob(const tavolin::TPBJobInformation &job);
    void OnJobChange(const tavolin::TPBJobInformation &job);
    void OnJobComplete(const tavolin::TPBJobInformation &job);

private:
    void dispatch(const TPBJobInformation &job);

    PrintSpooler &m_spooler;
    bool m_active = false;
};

// The kiosk's print charge: every job arrives held; when the terminal is locked down and
// pages cost minutes, the customer is asked about one job at a time, and each job is charged
// once and released, or cancelled, on its own. The kiosk bar's ControlaTreball and TmImpresio
// hand their work to it.
class PrintCharging : public QObject
{
    Q_OBJECT
public:
    PrintCharging(Terminal &terminal, TfrmMenuPrincipal &bar, TPBPrintersMonitor &monitor);

    // Every report of the monitor.
    void ControlaTreball(const TPBJobInformation &job);
    // The charge timer: takes the charges of the accepted jobs and releases them.
    void TmImpresioTimer();

    // Set while an accepted job waits for its charge.
    int ImpresioPendent = 0;

    const print::PrintLedger &ledger() const { return m_ledger; }

private:
    bool charging() const;
    QString pricePerPage() const;
    void held(const TPBJobInformation &job);
    void ended(const TPBJobInformation &job);
    void commandFinished(PrintCommand command, const TPBJobInformation &job, const QString &error);
    void scheduleQuestion();
    void askNext();
    void refuse(const QString &uuid, const char *reason);
    void showTooLittleTime(const QString &perPage);
    void showPendingMessage();
    void audit(const char *what, const QString &uuid, const QString &reason = {}) const;

    Terminal &m_terminal;
    TfrmMenuPrincipal &m_bar;
    TPBPrintersMonitor &m_monitor;
    print::PrintLedger m_ledger;
    // The last report of each job the ledger knows, and the price it was asked with.
    QHash<QString, TPBJobInformation> m_jobs;
    QHash<QString, QString> m_prices;
    bool m_questionScheduled = false;
    // A question or a message of ours is showing: the next question waits for it.
    bool m_busy = false;
    // The price of a job the charge timer had to cancel, while its message waits to be shown.
    QString m_tooLittleTimePrice;
};

} // namespace tavolin
