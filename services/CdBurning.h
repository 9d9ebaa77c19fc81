#pragma once

#include "platform/CdBurner.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace tavolin {

// The price of one CD in milliseconds of credit, from the text of the price setting (minutes,
// either decimal mark). An unreadable or negative price charges nothing.
qint64 cdPriceMsecs(const QString &minutesText);

// The CD burns of one terminal: the copies into the staging folder, the burn and its charge.
// It outlives the burning dialog, so that a burn that runs on after the dialog has closed is
// still settled and its staging folder emptied once it ends; nothing empties that folder while
// a burn reads it or a copy writes it.
//
// The price is taken when writing begins, never before: a burn that finds no recorder, no
// blank disc or too little room costs nothing, and one that fails while writing gives the
// price back, unless the customer's session has ended meanwhile (the time is gone then).
class CdBurning : public QObject
{
    Q_OBJECT
public:
    // Takes `msecs` off the customer's remaining time; a negative value gives time back.
    using Charge = std::function<void(qint64 msecs)>;

    CdBurning(CdBurner &burner, Charge charge, QObject *parent = nullptr);
    // Stops a copy between items and waits for it.
    ~CdBurning() override;

    CdBurner &burner() { return m_burner; }
    QString stagingFolder() const { return m_burner.stagingFolder(); }
    bool isBurning() const { return m_burning; }
    bool isStaging() const { return m_staging; }

    // Copies `items` (files or folders) into the staging folder on a worker thread, in order,
    // with stagingProgress() after each. Refused while a copy or a burn runs.
    bool stage(const QStringList &items);

    // Empties the staging folder and makes sure it exists: now, or as soon as the burn or the
    // copy under way has ended (a copy stops at its next item).
    void emptyStaging();
    bool emptyingPending() const { return m_emptyPending; }

    // Burns the staging folder for `priceMsecs`, taken when writing begins. Refused while a
    // copy or a burn runs.
    bool startBurn(qint64 priceMsecs, const QString &volumeId);

    // The customer's session has ended: a burn that has not begun writing stops, one that is
    // writing is no longer given back, and the staging folder is emptied once it ends.
    void sessionEnded();

Q_SIGNALS:
    void stagingProgress(int copied, int total);
    void stagingFinished(bool allCopied);
    void burnStarted(qint64 chargedMsecs);
    void burnProgress(int percent);
    void burnFinished(const tavolin::BurnResult &result, bool refunded);

private:
    void readyToWrite();
    void burnEnded(const BurnResult &result);
    void stagingEnded(bool allCopied);
    void emptyNow();

    CdBurner &m_burner;
    Charge m_charge;
    bool m_burning = false;
    bool m_writing = false;
    bool m_sessionOver = false;
    qint64 m_price = 0;
    qint64 m_charged = 0;
    bool m_emptyPending = false;

    bool m_staging = false;
    std::atomic<bool> m_stopStaging{false};
    std::thread m_stager;
};

} // namespace tavolin
