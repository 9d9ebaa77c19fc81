#include "platform/ServiceManager.h"

#include <QLoggingCategory>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcService, "tavolin.service")

namespace tavolin {

namespace {

// A datagram socket address from a path, or from "@name" for the abstract namespace.
bool socketAddress(const QByteArray &name, sockaddr_un &address, socklen_t &length)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || (name[0] != '/' && name[0] != '@') || size_t(name.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (name[0] == '@') {
        address.sun_path[0] = '\0';
    }
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name[0] == '@' ? 0 : 1));
    return true;
}

bool sendDatagram(const QByteArray &socketName, const QByteArray &message)
{
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(socketName, address, length)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    ssize_t sent = -1;
    do {
        sent = ::sendto(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr *>(&address), length);
    } while (sent < 0 && errno == EINTR);
    ::close(fd);
    return sent == message.size();
}

class SystemdServiceManager final : public ServiceManager
{
public:
    SystemdServiceManager()
        : m_socket(qgetenv("NOTIFY_SOCKET"))
    {
        bool ok = false;
        const qint64 usecs = qEnvironmentVariable("WATCHDOG_USEC").toLongLong(&ok);
        // The watchdog may be meant for another process of the same service.
        const QByteArray pid = qgetenv("WATCHDOG_PID");
        const bool forThisProcess = pid.isEmpty() || pid.toLongLong() == qint64(::getpid());
        if (ok && usecs > 0 && forThisProcess) {
            m_watchdog = std::chrono::microseconds(usecs);
        }
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
        qunsetenv("WATCHDOG_PID");
        if (!m_socket.isEmpty()) {
            qCInfo(lcService) << "run by a service manager; watchdog" << m_watchdog.count() / 1000 << "ms";
        }
    }

    bool notify(const QByteArray &state) override
    {
        if (m_socket.isEmpty()) {
            return false;
        }
        if (!sendDatagram(m_socket, state)) {
            if (!m_failureLogged) {
                qCWarning(lcService) << "the service manager does not receive:" << std::strerror(errno);
                m_failureLogged = true;
            }
            return false;
        }
        m_failureLogged = false;
        return true;
    }

    std::chrono::microseconds watchdogTimeout() const override { return m_watchdog; }
    bool isManaged() const override { return !m_socket.isEmpty(); }

private:
    QByteArray m_socket;
    std::chrono::microseconds m_watchdog{0};
    bool m_failureLogged = false;
};

// The journal's native protocol: one datagram of fields per message; a value holding a line
// break goes as its name, a line break, its length as 64-bit little endian, the bytes, a line
// break.
void appendField(QByteArray &datagram, const char *name, const QByteArray &value)
{
    datagram += name;
    if (value.contains('\n')) {
        datagram += '\n';
        quint64 size = quint64(value.size());
        for (int i = 0; i < 8; ++i) {
            datagram += char(size & 0xff);
            size >>= 8;
        }
        datagram += value;
    } else {
        datagram += '=';
        datagram += value;
    }
    datagram += '\n';
}

QByteArray g_journalSocket;

void journalHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // syslog priorities: 7 debug, 6 info, 4 warning, 3 error, 2 critical.
    const char *priority = "6";
    switch (type) {
    case QtDebugMsg:
        priority = "7";
        break;
    case QtInfoMsg:
        priority = "6";
        break;
    case QtWarningMsg:
        priority = "4";
        break;
    case QtCriticalMsg:
        priority = "3";
        break;
    case QtFatalMsg:
        priority = "2";
        break;
    }
    QByteArray datagram;
    datagram.reserve(message.size() + 128);
    appendField(datagram, "PRIORITY", priority);
    appendField(datagram, "SYSLOG_IDENTIFIER", "tavolin");
    if (context.category && *context.category) {
        appendField(datagram, "TAVOLIN_CATEGORY", context.category);
    }
    appendField(datagram, "MESSAGE", message.toUtf8());
    if (!sendDatagram(g_journalSocket, datagram)) {
        // The journal is away (or the message too large for one datagram): the line still
        // reaches standard error, which the service manager keeps.
        const QByteArray line = QByteArray(context.category ? context.category : "") + ": " + message.toUtf8() + '\n';
        std::ignore = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    }
    if (type == QtFatalMsg) {
        std::abort();
    }
}

// $JOURNAL_STREAM holds "device:inode" of the stream the journal reads; standard error is that
// stream only when the numbers match (a child may inherit the variable with another stderr).
bool stderrIsTheJournal()
{
    const QList<QByteArray> parts = qgetenv("JOURNAL_STREAM").split(':');
    struct stat status;
    if (parts.size() != 2 || ::fstat(STDERR_FILENO, &status) != 0) {
        return false;
    }
    return parts[0].toULongLong() == quint64(status.st_dev) && parts[1].toULongLong() == quint64(status.st_ino);
}

} // namespace

std::unique_ptr<ServiceManager> createServiceManager()
{
    return std::make_unique<SystemdServiceManager>();
}

bool installJournalLogging(const QString &socketPath)
{
    if (socketPath.isEmpty() && !stderrIsTheJournal()) {
        return false;
    }
    g_journalSocket =
        socketPath.isEmpty() ? QByteArrayLiteral("/run/systemd/journal/socket") : socketPath.toLocal8Bit();
    sockaddr_un address;
    socklen_t length = 0;
    if (!socketAddress(g_journalSocket, address, length)) {
        return false;
    }
    qInstallMessageHandler(journalHandler);
    return true;
}

} // namespace tavolin
