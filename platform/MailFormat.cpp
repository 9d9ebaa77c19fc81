/*
 * Checks and formats the parts of an outgoing mail message so that no value from a message or a
 * setting can become a header line or an SMTP command of its own. Address validation builds on the
 * character and host-name checks in the anonymous namespace. domainOf and newMessageId reuse that
 * validation, so a Message-ID only carries a domain that passed it. Header and file-name encoding
 * share utf8Pieces and encodedWords, which cut UTF-8 into whole-character pieces and wrap each one
 * as a base64 encoded word. checkMessage runs the address, subject and attachment checks in that
 * order and stops at the first failure.
 */
#include "platform/MailFormat.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

namespace tavolin::mail {

namespace {

// The longest header value sent on one line as it is; longer ones are folded as encoded words.
constexpr int LongestPlainHeader = 900;
// 45 bytes make 60 base64 characters, so "=?UTF-8?B?" + 60 + "?=" stays within 75.
constexpr int EncodedWordBytes = 45;

bool isAtext(QChar c)
{
    // The bound shuts out every non-ASCII character before isLetterOrNumber, which would otherwise
    // accept letters such as "é".
    if (c.unicode() > 0x7e) {
        return false;
    }
    return c.isLetterOrNumber() || QStringLiteral("!#$%&'*+-/=?^_`{|}~").contains(c);
}

bool isValidHostName(const QString &host)
{
    if (host.isEmpty() || host.size() > 253) {
        return false;
    }
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        // split keeps empty labels, so "a..b" fails here, and so does a trailing dot as in
        // "host.", whose last label is empty.
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-'))) {
            return false;
        }
        for (const QChar c : label) {
            // Only ASCII letters, digits and hyphens pass, so an underscore anywhere rejects the
            // whole name.
            if (c.unicode() > 0x7e || !(c.isLetterOrNumber() || c == QLatin1Char('-'))) {
                return false;
            }
        }
    }
    return true;
}

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        // Tabs and line ends fall below 0x20, so text holding them is never sent as it is.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// UTF-8 pieces of at most `maxBytes`, never cutting a character in two.
QList<QByteArray> utf8Pieces(const QString &text, int maxBytes)
{
    QList<QByteArray> pieces;
    QByteArray current;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character so that toUtf8 sees the whole code point, and
        // its four bytes stay in one piece.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        // For example, with maxBytes 45, 44 bytes held and a two-byte "é" next: 46 > 45, so the
        // piece is closed and "é" starts the next one.
        if (!current.isEmpty() && current.size() + character.size() > maxBytes) {
            pieces.append(current);
            current.clear();
        }
        current += character;
        i += length;
    }
    // Empty text yields no pieces, so encodedWords then returns an empty array.
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces;
}

QByteArray encodedWords(const QString &text, const QByteArray &separator)
{
    QByteArrayList words;
    for (const QByteArray &piece : utf8Pieces(text, EncodedWordBytes)) {
        // A full piece of 45 bytes gives 60 base64 characters, 72 with the 12 framing characters.
        words.append("=?UTF-8?B?" + piece.toBase64() + "?=");
    }
    return words.join(separator);
}

} // namespace

bool isValidAddress(const QString &address)
{
    if (address.size() > 254) {
        return false;
    }
    // The domain is whatever follows the last "@"; any earlier "@" lands in the local part, where
    // isAtext rejects it. at is -1 without "@" and 0 for an empty local part.
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at > 64) {
        return false;
    }
    const QString local = address.left(at);
    // An empty atom means a leading, trailing or doubled dot in the local part.
    const QStringList atoms = local.split(QLatin1Char('.'));
    for (const QString &atom : atoms) {
        if (atom.isEmpty()) {
            return false;
        }
        for (const QChar c : atom) {
            if (!isAtext(c)) {
                return false;
            }
        }
    }
    return isValidHostName(address.mid(at + 1));
}

QString domainOf(const QString &address)
{
    if (!isValidAddress(address)) {
        return {};
    }
    // The address passed validation, so the "@" is known to be there.
    return address.mid(address.lastIndexOf(QLatin1Char('@')) + 1);
}

bool isHeaderSafe(const QString &text)
{
    for (const QChar c : text) {
        const auto category = c.category();
        // Other_Control covers CR, LF, tab and the other control characters; the two separator
        // categories hold Unicode's line and paragraph separators.
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            return false;
        }
    }
    return true;
}

QByteArray encodeHeaderText(const QString &text)
{
    // A plain "=?" would be read as the start of an encoded word, and text over 900 characters
    // needs folding, so both cases are encoded.
    if (isPrintableAscii(text) && !text.contains(QLatin1String("=?")) && text.size() <= LongestPlainHeader) {
        return text.toLatin1();
    }
    // Every word after the first starts a continuation line: CR LF, then a space.
    return encodedWords(text, "\r\n ");
}

QByteArray encodeFileName(const QString &name)
{
    // Words of these characters, each separated by a single space; a leading, trailing or doubled
    // space sends the name to encoded words.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._()+,-]+( [A-Za-z0-9._()+,-]+)*$"));
    if (name.size() <= 200 && plain.match(name).hasMatch()) {
        return name.toLatin1();
    }
    // Inside the quoted parameter the words stay on one line.
    return encodedWords(name, " ");
}

QByteArray bodyWithCrLf(const QString &body)
{
    QString text = body;
    // The order matters: CR LF is collapsed first so it does not become two line ends. For
    // example, "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}

QByteArray headerDate(const QDateTime &when)
{
    // The C locale keeps day and month names in English whatever the kiosk's locale. An offset of
    // -5400 seconds gives -90 minutes, written "-0130".
    const QLocale c = QLocale::c();
    const int offsetMinutes = when.offsetFromUtc() / 60;
    const int magnitude = qAbs(offsetMinutes);
    return (c.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) +
        (offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
        QStringLiteral("%1%2")
            .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
            .arg(magnitude % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

QByteArray newMessageId(const QString &from, const QString &fallbackDomain)
{
    QString domain = domainOf(from);
    if (domain.isEmpty()) {
        // The fallback is used only if it passes the host-name check.
        domain = isValidHostName(fallbackDomain) ? fallbackDomain : QStringLiteral("localhost");
    }
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toLatin1() + ">";
}

std::optional<ServerAddress> parseServerAddress(const QString &text, int defaultPort)
{
    QString rest = text.trimmed();
    ServerAddress address;
    address.port = defaultPort;
    bool explicitTls = false;
    if (rest.startsWith(QLatin1String("smtps://"), Qt::CaseInsensitive)) {
        explicitTls = true;
        address.port = 465;
        rest = rest.mid(8);
    } else if (rest.startsWith(QLatin1String("smtp://"), Qt::CaseInsensitive)) {
        rest = rest.mid(7);
    }
    if (rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        address.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            portText = after.mid(1);
        }
        static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
        // The colon requirement rejects a bracketed host name or IPv4 address.
        if (!v6.match(address.host).hasMatch() || !address.host.contains(QLatin1Char(':'))) {
            return std::nullopt;
        }
    } else {
        const qsizetype colons = rest.count(QLatin1Char(':'));
        if (colons > 1) {
            return std::nullopt; // an IPv6 address needs its brackets
        }
        if (colons == 1) {
            // "host:" leaves an empty but not null portText, which toInt then refuses, so a
            // dangling colon fails instead of taking the default port.
            portText = rest.section(QLatin1Char(':'), 1);
            rest = rest.section(QLatin1Char(':'), 0, 0);
        }
        address.host = rest;
        if (!isValidHostName(address.host)) {
            return std::nullopt;
        }
    }
    if (!portText.isNull()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // The explicit "+" check exists because toInt would otherwise accept "+25".
        if (!ok || port < 1 || port > 65535 || portText.startsWith(QLatin1Char('+'))) {
            return std::nullopt;
        }
        address.port = port;
    }
    address.implicitTls = explicitTls || address.port == 465;
    return address;
}

Status checkMessage(const MailMessage &message)
{
    if (!isValidAddress(message.from)) {
        return Status::failure(QStringLiteral("the sender address is missing or not an address"));
    }
    if (!isValidAddress(message.to)) {
        return Status::failure(QStringLiteral("the recipient address is missing or not an address"));
    }
    if (!isHeaderSafe(message.subject)) {
        return Status::failure(QStringLiteral("the subject holds control characters"));
    }
    for (const QString &path : message.attachments) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable()) {
            // Only the file name goes into the message, not its folder.
            return Status::failure(QStringLiteral("the attachment %1 is not a readable file").arg(file.fileName()));
        }
    }
    // A default-constructed Status is returned once every check has passed.
    return {};
}

} // namespace tavolin::mail
