#include "kiosk/ControlImpresio.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/DateTime.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/MenuPrincipal.h"

#include <QLoggingCategory>
#include <QTimer>

// Charges and cancellations go to the coin audit log, beside the coins that paid for them.
Q_DECLARE_LOGGING_CATEGORY(lcCoins)
Q_LOGGING_CATEGORY(lcPrintCharge, "tavolin.print")

namespace tavolin {

using print::PrintLedger;
using State = PrintLedger::State;

TPBPrintersMonitor::TPBPrintersMonitor(PrintSpooler &spooler, QObject *owner)
    : QObject(owner)
    , m_spooler(spooler)
{
    connect(&m_spooler, &PrintSpooler::jobReported, this, &TPBPrintersMonitor::dispatch);
}

TPBPrintersMonitor::~TPBPrintersMonitor()
{
    setActive(false);
}

void TPBPrintersMonitor::setActive(bool active)
{
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (active) {
        m_spooler.start();
    } else {
        m_spooler.stop();
    }
}

void TPBPrintersMonitor::dispatch(const TPBJobInformation &job)
{
    switch (job.status) {
    case jsNew:
        Q_EMIT OnNewJob(job);
        break;
    case jsCompleted:
        Q_EMIT OnJobComplete(job);
        break;
    default:
        Q_EMIT OnJobChange(job);
        break;
    }
}

PrintCharging::PrintCharging(Terminal &terminal, TfrmMenuPrincipal &bar, TPBPrintersMonitor &monitor)
    : QObject(&bar)
    , m_terminal(terminal)
    , m_bar(bar)
    , m_monitor(monitor)
{
    connect(&monitor.spooler(), &PrintSpooler::commandFinished, this, &PrintCharging::commandFinished);
}

bool PrintCharging::charging() const
{
    // Read as the console reads it: a terminal without the setting is a locked-down one.
    return m_terminal.settings().readBool(keys::settings, keys::proteccio, true) && !print::isFreePrice(pricePerPage());
}

QString PrintCharging::pricePerPage() const
{
    if (const ConsoleSettings *console = m_terminal.console()) {
        return console->pricePerPrintedPage();
    }
    return m_terminal.settings().readString(keys::settings, keys::restaimpresio, QStringLiteral("0"));
}

void PrintCharging::ControlaTreball(const TPBJobInformation &job)
{
    if (job.uuid.isEmpty()) {
        return;
    }
    switch (job.status) {
    case jsCompleted:
    case jsAborted:
        ended(job);
        return;
    case jsNew:
        if (job.held) {
            held(job);
        } else if (charging()) {
            // A queue that does not hold its jobs: held now, if it is not printing already.
            qCWarning(lcPrintCharge).noquote()
                << "job" << job.jobId << "on" << job.printerName << "arrived without being held; holding it";
            m_monitor.spooler().send(PrintCommand::Hold, job);
        }
        return;
    default:
        return;
    }
}

void PrintCharging::held(const TPBJobInformation &job)
{
    PrintSpooler &spooler = m_monitor.spooler();
    if (const PrintLedger::Entry *entry = m_ledger.find(job.uuid)) {
        switch (entry->state) {
        case State::Waiting:
        case State::Asking:
        case State::Accepted:
            // Already in hand; it is charged at most once.
            return;
        case State::Charged:
        case State::Free:
            // Held again after its release (by the operator, say): it has been paid for.
            spooler.send(PrintCommand::Release, job);
            return;
        case State::Refused:
            spooler.send(PrintCommand::Cancel, job);
            return;
        }
    }
    m_jobs.insert(job.uuid, job);
    const int pages = print::pagesToCharge(job.documentPages, job.statedPages);
    if (!charging()) {
        m_ledger.add(job.uuid, State::Free, pages);
        audit("print released without a charge", job.uuid);
        spooler.send(PrintCommand::Release, job);
        return;
    }
    const QString perPage = pricePerPage();
    const auto charge = print::chargeMsecs(perPage, pages, job.copies);
    if (!charge) {
        // A price nobody can read must not keep the printer held, nor charge a guess.
        m_ledger.add(job.uuid, State::Free, pages);
        qCWarning(lcPrintCharge).noquote()
            << "the price per page" << perPage << "is not a number: the job is released without a charge";
        audit("print released without a charge", job.uuid, QStringLiteral("unreadable price"));
        spooler.send(PrintCommand::Release, job);
        return;
    }
    m_ledger.add(job.uuid, State::Waiting, pages, *charge);
    m_prices.insert(job.uuid, perPage);
    scheduleQuestion();
}

void PrintCharging::ended(const TPBJobInformation &job)
{
    const PrintLedger::Entry *entry = m_ledger.find(job.uuid);
    if (!entry) {
        return;
    }
    const State state = entry->state;
    if (state == State::Waiting || state == State::Asking || state == State::Accepted) {
        audit("print gone before its charge", job.uuid);
    }
    m_ledger.forget(job.uuid);
    m_jobs.remove(job.uuid);
    m_prices.remove(job.uuid);
    if (state == State::Asking) {
        // Its question has no object any more.
        m_terminal.asistent().close();
    }
}

void PrintCharging::scheduleQuestion()
{
    if (m_questionScheduled) {
        return;
    }
    m_questionScheduled = true;
    // Asked from the event loop, so that every report already delivered is recorded first and
    // the questions keep the order of the jobs.
    QTimer::singleShot(0, this, [this]() {
        m_questionScheduled = false;
        askNext();
    });
}

void PrintCharging::askNext()
{
    if (m_busy) {
        return;
    }
    const auto uuid = m_ledger.takeNextQuestion();
    if (!uuid) {
        return;
    }
    m_busy = true;
    const TPBJobInformation job = m_jobs.value(*uuid);
    const QString perPage = m_prices.value(*uuid);
    const PrintLedger::Entry entry = *m_ledger.find(*uuid);
    QString text = m_bar.message(QStringLiteral("mp_9_1")) + QLatin1Char(' ') + perPage + QLatin1Char(' ') +
        m_bar.message(QStringLiteral("mp_9_2"));
    const QString details = m_bar.message(QStringLiteral("mp_9_3"));
    if (!details.isEmpty()) {
        text += QLatin1Char('\n') +
            details.arg(entry.pages * job.copies)
                .arg(print::chargeMinutesText(perPage, entry.pages, job.copies, m_terminal.regional()));
    }
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    const MessageResult answer = asistent.show(MessageKind::Question, text, MessageButtons::YesNo);

    const PrintLedger::Entry *now = m_ledger.find(*uuid);
    if (now && now->state == State::Asking) {
        if (answer == MessageResult::Yes) {
            if (print::creditCovers(m_bar.remainingTime(), now->chargeMsecs)) {
                m_ledger.setState(*uuid, State::Accepted);
                ImpresioPendent = -1;
                m_bar.TmImpresio->start();
            } else {
                refuse(*uuid, "too little time");
                showTooLittleTime(perPage);
            }
        } else if (answer == MessageResult::Closed && m_bar.hasCredit()) {
            // Closed by the kiosk (a coin, say), not answered: asked again.
            m_ledger.setState(*uuid, State::Waiting);
        } else {
            refuse(*uuid, answer == MessageResult::No ? "answered no" : "no time left");
        }
    }
    m_busy = false;
    showPendingMessage();
    scheduleQuestion();
}

void PrintCharging::TmImpresioTimer()
{
    if (!ImpresioPendent) {
        return;
    }
    m_bar.TmImpresio->stop();
    ImpresioPendent = 0;
    QString refusedPrice;
    for (const QString &uuid : m_ledger.accepted()) {
        const PrintLedger::Entry entry = *m_ledger.find(uuid);
        // The time may have run on since the answer: it must still cover the charge.
        if (!print::creditCovers(m_bar.remainingTime(), entry.chargeMsecs)) {
            refuse(uuid, "too little time when charged");
            refusedPrice = m_prices.value(uuid);
            continue;
        }
        m_bar.addTime(-entry.chargeMsecs);
        m_ledger.setState(uuid, State::Charged);
        audit("print charged", uuid);
        m_monitor.spooler().send(PrintCommand::Release, m_jobs.value(uuid));
    }
    if (!refusedPrice.isNull()) {
        // Shown when no question of ours is showing; a question in progress shows it after.
        m_tooLittleTimePrice = refusedPrice;
        showPendingMessage();
    }
}

void PrintCharging::showPendingMessage()
{
    if (m_busy || m_tooLittleTimePrice.isNull()) {
        return;
    }
    m_busy = true;
    const QString perPage = std::exchange(m_tooLittleTimePrice, QString());
    showTooLittleTime(perPage);
    m_busy = false;
    scheduleQuestion();
}

void PrintCharging::refuse(const QString &uuid, const char *reason)
{
    m_ledger.setState(uuid, State::Refused);
    audit("print cancelled", uuid, QLatin1String(reason));
    m_monitor.spooler().send(PrintCommand::Cancel, m_jobs.value(uuid));
}

void PrintCharging::showTooLittleTime(const QString &perPage)
{
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    asistent.show(MessageKind::Information,
        m_bar.message(QStringLiteral("mp_10_1")) + QLatin1Char(' ') + perPage + QLatin1Char(' ') +
            m_bar.message(QStringLiteral("mp_10_2")));
}

void PrintCharging::commandFinished(PrintCommand command, const TPBJobInformation &job, const QString &error)
{
    if (error.isEmpty()) {
        return;
    }
    const PrintLedger::Entry *entry = m_ledger.find(job.uuid);
    switch (command) {
    case PrintCommand::Release:
        qCWarning(lcPrintCharge).noquote()
            << "job" << job.jobId << "on" << job.printerName << "could not be released:" << error;
        if (entry && entry->state == State::Charged) {
            // Nothing printed: the customer gets the time back.
            m_bar.addTime(entry->chargeMsecs);
            audit("print charge given back", job.uuid, error);
        }
        // Forgotten, so that the job is asked about afresh if it is reported held again.
        m_ledger.forget(job.uuid);
        m_jobs.remove(job.uuid);
        m_prices.remove(job.uuid);
        break;
    case PrintCommand::Cancel:
        qCWarning(lcPrintCharge).noquote()
            << "job" << job.jobId << "on" << job.printerName << "could not be cancelled:" << error;
        break;
    case PrintCommand::Hold:
        qCWarning(lcPrintCharge).noquote() << "job" << job.jobId << "on" << job.printerName
                                           << "could not be held, so it prints without a charge:" << error;
        break;
    }
}

void PrintCharging::audit(const char *what, const QString &uuid, const QString &reason) const
{
    const TPBJobInformation job = m_jobs.value(uuid);
    const PrintLedger::Entry *entry = m_ledger.find(uuid);
    const int pages = entry ? entry->pages : 0;
    const QString perPage = m_prices.value(uuid);
    QString line = QStringLiteral("%1: queue %2 job %3 document \"%4\" user %5 pages %6 copies %7")
                       .arg(QLatin1String(what), job.printerName)
                       .arg(job.jobId)
                       .arg(job.document, job.userName)
                       .arg(pages)
                       .arg(job.copies);
    if (!perPage.isEmpty()) {
        line +=
            QStringLiteral(" minutes ") + print::chargeMinutesText(perPage, pages, job.copies, m_terminal.regional());
    }
    line += QStringLiteral(" remaining ") + datetime::formatHms(m_bar.remainingTime());
    if (!reason.isEmpty()) {
        line += QStringLiteral(" (") + reason + QLatin1Char(')');
    }
    qCInfo(lcCoins).noquote() << line;
}

} // namespace tavolin
