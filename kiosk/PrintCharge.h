#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <map>
#include <optional>

namespace tavolin {
class Regional;
}

namespace tavolin::print {

// The pages a job is charged for, before copies: the counted pages of its documents when every
// one could be counted; else the pages the submitter stated; else the counted pages with 2 for
// each document that could not be counted (2 for a job of one unknown document).
// `documentPages` holds -1 for a document that could not be counted.
int pagesToCharge(const QList<int> &documentPages, int statedPages);

// Whether a per-page price (minutes, the console's text) charges nothing: "0", or any text
// that reads as zero.
bool isFreePrice(const QString &minutesPerPage);

// pages × copies × minutes per page, in whole milliseconds (one rounding). nullopt when the
// price is not a number or is negative: such a price must not decide a charge.
std::optional<qint64> chargeMsecs(const QString &minutesPerPage, int pages, int copies);

// The same total in minutes, as the customer reads it ("1,5"), with the regional decimal mark.
QString chargeMinutesText(const QString &minutesPerPage, int pages, int copies, const Regional &regional);

// Whether the remaining time pays for a charge and leaves some time: the remaining time as its
// label shows it (seconds truncated) minus the charge must be greater than zero.
bool creditCovers(qint64 remainingMsecs, qint64 chargeMsecs);

// The kiosk's record of held jobs, keyed by job uuid: which wait for their question, which
// one is being asked, which are accepted and wait for their charge, and how each ended.
// Each job keeps its own charge, and is charged at most once.
class PrintLedger
{
public:
    enum class State {
        Waiting, // held, its question not yet asked
        Asking, // its question is showing
        Accepted, // the customer said yes; the charge is taken by the charge timer
        Charged, // charged and released
        Free, // released without a charge
        Refused, // cancelled
    };

    struct Entry
    {
        State state = State::Waiting;
        int pages = 0; // pages × copies
        qint64 chargeMsecs = 0;
    };

    const Entry *find(const QString &uuid) const;
    // A new job (replacing what was known of it). Waiting jobs join the end of the queue of questions.
    void add(const QString &uuid, State state, int pages = 0, qint64 chargeMsecs = 0);
    // Moves a known job to `state`; Waiting puts it back at the front of the queue.
    void setState(const QString &uuid, State state);
    void forget(const QString &uuid);

    // The next job to ask about (taken off the queue and marked Asking), if none is being asked.
    std::optional<QString> takeNextQuestion();
    bool isAsking() const;
    QList<QString> accepted() const;
    qsizetype size() const { return qsizetype(m_entries.size()); }

private:
    std::map<QString, Entry> m_entries;
    std::deque<QString> m_questions;
    QList<QString> m_acceptedOrder;
};

} // namespace tavolin::print
