#include "platform/linux/MailExchangers.h"

#include <QLoggingCategory>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <cstring>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcMail)

namespace tavolin {

QStringList parseMxAnswer(const QByteArray &answer, bool *nullMx)
{
    if (nullMx) {
        *nullMx = false;
    }
    ns_msg message{};
    const auto *bytes = reinterpret_cast<const unsigned char *>(answer.constData());
    if (ns_initparse(bytes, int(answer.size()), &message) != 0) {
        return {};
    }
    struct Exchanger
    {
        int preference;
        QString host;
    };
    std::vector<Exchanger> exchangers;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record{};
        if (ns_parserr(&message, ns_s_an, i, &record) != 0) {
            return {};
        }
        if (ns_rr_type(record) != ns_t_mx || ns_rr_rdlen(record) < 3) {
            continue;
        }
        const unsigned char *data = ns_rr_rdata(record);
        char name[NS_MAXDNAME] = {};
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 2, name, sizeof(name)) < 0) {
            continue;
        }
        const QString host = QString::fromLatin1(name);
        if (host.isEmpty() || host == QLatin1String(".")) {
            // RFC 7505: the domain takes no mail at all.
            if (nullMx) {
                *nullMx = true;
            }
            return {};
        }
        exchangers.push_back({int(ns_get16(data)), host});
    }
    std::stable_sort(exchangers.begin(), exchangers.end(), [](const Exchanger &a, const Exchanger &b) {
        return a.preference < b.preference;
    });
    QStringList hosts;
    for (const Exchanger &exchanger : exchangers) {
        hosts.append(exchanger.host);
    }
    return hosts;
}

QStringList lookupMailExchangers(const QString &domain, const QString &nameserver)
{
    if (domain.isEmpty()) {
        return {};
    }
    // A state of our own: the lookup runs on the mailer's thread, beside others.
    struct __res_state state;
    std::memset(&state, 0, sizeof(state));
    if (res_ninit(&state) != 0) {
        qCWarning(lcMail) << "the resolver cannot be set up";
        return {};
    }
    if (!nameserver.isEmpty()) {
        const QString address = nameserver.section(QLatin1Char(':'), 0, 0);
        const int port = nameserver.section(QLatin1Char(':'), 1).toInt();
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(quint16(port > 0 ? port : 53));
        if (inet_pton(AF_INET, address.toLatin1().constData(), &server.sin_addr) != 1) {
            res_nclose(&state);
            return {};
        }
        state.nsaddr_list[0] = server;
        state.nscount = 1;
        state.retrans = 1;
        state.retry = 2;
    }
    std::vector<unsigned char> answer(65536);
    const QByteArray name = domain.toLatin1();
    const int length = res_nquery(&state, name.constData(), ns_c_in, ns_t_mx, answer.data(), int(answer.size()));
    const int error = state.res_h_errno;
    res_nclose(&state);
    if (length < 0) {
        if (error == NO_DATA) {
            // No MX records: the domain's own address takes its mail.
            return {domain};
        }
        qCInfo(lcMail) << "no mail exchanger for" << domain << (error == HOST_NOT_FOUND ? "(no such domain)" : "");
        return {};
    }
    bool nullMx = false;
    QStringList hosts = parseMxAnswer(
        QByteArray(reinterpret_cast<const char *>(answer.data()), std::min<int>(length, int(answer.size()))), &nullMx);
    if (hosts.isEmpty() && !nullMx) {
        hosts.append(domain);
    }
    return hosts;
}

} // namespace tavolin
