#include "platform/FtpEngine.h"

namespace tavolin {

namespace {

FtpError badServer(const QString &value, const char *why)
{
    return FtpError{FtpErrorKind::BadServer, 0,
        QStringLiteral("the FTP server \"%1\" is not a host or host:port (%2)").arg(value, QLatin1String(why))};
}

bool isValidHost(const QString &host)
{
    if (host.isEmpty()) {
        return false;
    }
    for (const QChar c : host) {
        // Letters, digits and the punctuation of host names and IP addresses only, so that the
        // value cannot reach into the URL's user, path or query parts.
        const bool allowed = c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') ||
            c == QLatin1Char('_') || c == QLatin1Char(':');
        if (!allowed) {
            return false;
        }
    }
    return true;
}

} // namespace

FtpResult<FtpServerAddress> parseFtpServer(const QString &value)
{
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return badServer(value, "empty");
    }
    FtpServerAddress address;
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return badServer(value, "unclosed bracket");
        }
        address.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) {
                return badServer(value, "text after the address");
            }
            portText = rest.mid(1);
        }
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        address.host = text.left(colon);
        portText = text.mid(colon + 1);
    } else {
        // No colon, or a bare IPv6 address.
        address.host = text;
    }
    if (!isValidHost(address.host)) {
        return badServer(value, "not a host name");
    }
    if (!portText.isNull()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || port < 1 || port > 65535) {
            return badServer(value, "not a port");
        }
        address.port = port;
    }
    return address;
}

bool ftpWildcardMatches(const QString &pattern, const QString &name)
{
    // Iterative matching with one backtrack point: linear in practice, no recursion on hostile
    // patterns.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
            (pattern.at(p) == QLatin1Char('?') || pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

FtpMatch matchFtpFile(const QStringList &names, int start, const QString &pattern)
{
    for (int i = std::max(start, 0); i < names.size(); ++i) {
        if (ftpWildcardMatches(pattern, names.at(i))) {
            return FtpMatch{names.at(i), i + 1 < names.size() ? i + 1 : 0};
        }
    }
    return {};
}

QString ftpErrorText(int code)
{
    switch (static_cast<FtpErrorKind>(-code)) {
    case FtpErrorKind::None:
        return QStringLiteral("No error");
    case FtpErrorKind::BadServer:
        return QStringLiteral("Bad server name");
    case FtpErrorKind::BadName:
        return QStringLiteral("Bad file or folder name");
    case FtpErrorKind::Connect:
        return QStringLiteral("Cannot connect to the server");
    case FtpErrorKind::Login:
        return QStringLiteral("Login refused");
    case FtpErrorKind::Tls:
        return QStringLiteral("Secure connection failed");
    case FtpErrorKind::Timeout:
        return QStringLiteral("The server does not answer");
    case FtpErrorKind::NotFound:
        return QStringLiteral("No such file or folder");
    case FtpErrorKind::Refused:
        return QStringLiteral("Refused by the server");
    case FtpErrorKind::Cut:
        return QStringLiteral("The connection broke off");
    case FtpErrorKind::Local:
        return QStringLiteral("Local file error");
    case FtpErrorKind::Cancelled:
        return QStringLiteral("Cancelled");
    case FtpErrorKind::Protocol:
        return QStringLiteral("FTP error");
    }
    return QStringLiteral("Unknown error");
}

} // namespace tavolin
