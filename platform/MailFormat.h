#pragma once

#include "common/Result.h"
#include "platform/Mailer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a message must satisfy before it reaches a server, and the header texts it is sent with.
// Nothing typed by a customer or an operator may become a header line or an SMTP command of its own.
namespace tavolin::mail {

// An address as it may appear in MAIL FROM and RCPT TO: local@domain in plain ASCII, a dot-atom
// local part of at most 64 characters, a host name of letter, digit and hyphen labels, at most 254
// characters in all. No blanks, angle brackets, quotes or control characters.
bool isValidAddress(const QString &address);
// The domain part of a valid address (empty otherwise).
QString domainOf(const QString &address);

// Text that may become a header value: no control characters and no line or paragraph separators.
bool isHeaderSafe(const QString &text);

// A header value: printable ASCII as it is; anything else as UTF-8 encoded words ("=?UTF-8?B?...?="),
// each at most 75 characters, whole characters in each, folded onto continuation lines.
QByteArray encodeHeaderText(const QString &text);
// An attachment's file name for Content-Disposition: a name of plain letters, digits and a few
// marks as it is, any other as encoded words on one line.
QByteArray encodeFileName(const QString &name);

// The body as UTF-8 with every line ending (LF, CR or CR LF) made CR LF.
QByteArray bodyWithCrLf(const QString &body);

// The Date header's value ("Sat, 12 Dec 2026 12:00:00 +0100").
QByteArray headerDate(const QDateTime &when);
// A new unique Message-ID ("<random@domain>"), in the sender's domain when it has one.
QByteArray newMessageId(const QString &from, const QString &fallbackDomain);

// A server setting: "host", "host:port", "[v6]:port", optionally after "smtp://" or "smtps://".
// Port 465 (or smtps://) means TLS from the first byte.
struct ServerAddress
{
    QString host;
    int port = 25;
    bool implicitTls = false;
};
std::optional<ServerAddress> parseServerAddress(const QString &text, int defaultPort = 25);

// Everything checked before a connection is made: the sender and recipient addresses, the
// subject, and every attachment an existing readable regular file.
Status checkMessage(const MailMessage &message);

} // namespace tavolin::mail
