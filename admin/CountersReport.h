#pragma once

#include "admin/Counters.h"
#include "platform/Mailer.h"

#include <QObject>

#include <functional>

namespace tavolin {

class Clock;
class System;

// Sends the counters report when it is due, without holding up the kiosk: the messages go out on
// the mailer's thread and the schedule moves when the server has accepted the main recipient's
// message. Copies follow that message; a failed copy is only logged. After a failure the report
// rests for a while before it is tried again, so a dead server is not called every 20 seconds.
class CountersReport : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 RetryPauseMsecs = 15 * 60 * 1000;

    // What the report asks of the console: the settings as its fields hold them, and the
    // command that records a report sent today (moves the dates and saves every setting).
    struct Console
    {
        std::function<counters::ReportSettings()> settings;
        std::function<void(const QDate &today)> reportSent;
        // Shown fresh on the counters page when a report reads them.
        std::function<void(const counters::Counters &)> countersRead;
    };

    CountersReport(Mailer &mailer, const Clock &clock, const System &system, IniFile settingsFile,
        const Regional &regional, Console console, QObject *parent = nullptr);

    void setConsole(Console console) { m_console = std::move(console); }

    // The due test of the kiosk's showing and presentation tick. Returns whether a report started.
    bool dueTest();
    // Sends the report now (unless one is going out).
    void send();

    bool isSending() const { return m_sending; }
    bool isResting() const;

Q_SIGNALS:
    // The main recipient's message was answered; `accepted` tells whether the schedule moved.
    void finished(bool accepted);

private:
    void mainAnswered(const QDate &today, const MailOutcome &outcome, const QList<MailMessage> &copies);

    Mailer &m_mailer;
    const Clock &m_clock;
    const System &m_system;
    IniFile m_settingsFile;
    Regional m_regional;
    Console m_console;
    bool m_sending = false;
    std::optional<qint64> m_restUntil; // monotonic milliseconds
};

} // namespace tavolin
