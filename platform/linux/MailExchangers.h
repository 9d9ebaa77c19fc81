#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavolin {

// The hosts that take mail for `domain`, most preferred first, from its MX records. A domain
// without MX records is its own exchanger; a domain that does not exist, a "null MX" (a domain
// that takes no mail) or a failed lookup gives none. `nameserver` ("address:port") replaces the
// system's name servers, for a private resolver.
QStringList lookupMailExchangers(const QString &domain, const QString &nameserver = {});

// The exchangers named by a DNS answer to an MX query, most preferred first (equal preferences
// keep their order). `nullMx` tells a domain that refuses all mail.
QStringList parseMxAnswer(const QByteArray &answer, bool *nullMx = nullptr);

} // namespace tavolin
