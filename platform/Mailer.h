#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavolin {

// The SMTP account a message goes out through. With no server the message is delivered straight
// to the recipient domain's mail exchanger (or the platform file's relay), without a login.
struct MailAccount
{
    QString server; // "host[:port]", port 25 by default; 465 means TLS from the first byte
    QString user; // empty: no authentication
    QString password;
};

// One message to one recipient. The body is plain text; its lines may end in LF, CR or CR LF and
// go out as CR LF. Attachments are file paths, read while the message goes out.
struct MailMessage
{
    MailAccount account;
    QString from;
    QString to;
    QString subject;
    QString body;
    QStringList attachments;
};

struct MailOutcome
{
    enum class Kind {
        Accepted, // the server took the message for delivery
        Refused, // the server answered with a refusal (login, sender, recipient or contents)
        Unreachable, // no connection, no secure channel, no mail exchanger, or the server fell silent
        Invalid, // the message was not sent: an address, a header text or an attachment is unusable
        Cancelled, // the mailer was shut down first
    };
    Kind kind = Kind::Invalid;
    long replyCode = 0; // the server's last reply code, 0 when there was none
    QString detail; // for the log; never holds a password

    bool accepted() const { return kind == Kind::Accepted; }
};

// Sends mail, one message per call, away from the caller's thread: send() returns at once and
// the kiosk goes on (clock, coins, watches) while a slow server holds the message.
class Mailer
{
public:
    using Done = std::function<void(const MailOutcome &)>;
    // Bytes sent so far of an estimated total, a few times a second while a message goes out.
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    virtual ~Mailer() = default;

    // `done` (and `progress`) run later through the event loop of `context`, an object of the
    // thread that made the mailer; they are dropped when `context` is gone by then. Messages go
    // out one after another, in the order given.
    virtual void send(MailMessage message, QObject *context, Done done, Progress progress = {}) = 0;
};

} // namespace tavolin
