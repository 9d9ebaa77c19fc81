#include "admin/CountersReport.h"

#include "platform/Clock.h"
#include "platform/System.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReport, "tavolin.report")

namespace tavolin {

CountersReport::CountersReport(Mailer &mailer, const Clock &clock, const System &system, IniFile settingsFile,
    const Regional &regional, Console console, QObject *parent)
    : QObject(parent)
    , m_mailer(mailer)
    , m_clock(clock)
    , m_system(system)
    , m_settingsFile(std::move(settingsFile))
    , m_regional(regional)
    , m_console(std::move(console))
{ }

bool CountersReport::isResting() const
{
    return m_restUntil && m_clock.monotonicMsecs() < *m_restUntil;
}

bool CountersReport::dueTest()
{
    if (!m_console.settings || m_sending || isResting()) {
        return false;
    }
    if (!counters::isDue(m_console.settings().nextDate, m_clock.today(), m_regional)) {
        return false;
    }
    send();
    return m_sending;
}

void CountersReport::send()
{
    if (m_sending || !m_console.settings) {
        return;
    }
    const QDate today = m_clock.today();
    const counters::Counters values = counters::read(m_settingsFile);
    if (m_console.countersRead) {
        m_console.countersRead(values);
    }
    const counters::ReportSettings settings = m_console.settings();
    const QString computer = m_system.computerName();
    const counters::Sender sender = counters::sender(settings);

    QList<MailMessage> messages;
    for (const QString &recipient : counters::recipients(settings)) {
        MailMessage message;
        message.account = MailAccount{sender.server, sender.user, sender.password};
        message.from = sender.from;
        message.to = recipient;
        message.subject = counters::subject(settings.subject, computer);
        message.body = counters::body(today, computer, values, m_regional);
        messages.append(message);
    }
    const MailMessage main = messages.takeFirst();
    m_sending = true;
    qCInfo(lcReport) << "sending the counters report," << messages.size() << "copies to follow";
    m_mailer.send(main, this, [this, today, copies = messages](const MailOutcome &outcome) {
        mainAnswered(today, outcome, copies);
    });
}

void CountersReport::mainAnswered(const QDate &today, const MailOutcome &outcome, const QList<MailMessage> &copies)
{
    m_sending = false;
    if (!outcome.accepted()) {
        m_restUntil = m_clock.monotonicMsecs() + RetryPauseMsecs;
        qCWarning(lcReport) << "the counters report was not sent:" << outcome.detail << "- next try in"
                            << RetryPauseMsecs / 60000 << "minutes";
        Q_EMIT finished(false);
        return;
    }
    m_restUntil.reset();
    if (m_console.reportSent) {
        m_console.reportSent(today);
    }
    for (const MailMessage &copy : copies) {
        m_mailer.send(copy, this, [](const MailOutcome &copyOutcome) {
            if (!copyOutcome.accepted()) {
                qCWarning(lcReport) << "a copy of the counters report was not sent:" << copyOutcome.detail;
            }
        });
    }
    Q_EMIT finished(true);
}

} // namespace tavolin
