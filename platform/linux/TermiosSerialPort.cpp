#include "platform/linux/TermiosSerialPort.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSerial, "tavolin.serial")

namespace tavolin {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TermiosSerialPort::~TermiosSerialPort()
{
    close();
}

Status TermiosSerialPort::open(const QString &device)
{
    close();
    const QByteArray path = QFile::encodeName(device);
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString error = QStringLiteral("cannot open %1: %2").arg(device, errnoText());
        qCWarning(lcSerial).noquote() << error;
        return Status::failure(error);
    }
    auto refuse = [&](const char *what) {
        const QString error = QStringLiteral("%1 %2: %3").arg(QLatin1String(what), device, errnoText());
        ::close(fd);
        qCWarning(lcSerial).noquote() << error;
        return Status::failure(error);
    };

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        return refuse("not a serial line:");
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With O_NONBLOCK an empty queue answers EAGAIN, while a vanished device answers 0 or EIO.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B19200) != 0 || ::cfsetospeed(&tio, B19200) != 0) {
        return refuse("cannot set 19200 baud on");
    }
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        return refuse("cannot configure");
    }

    // A pseudo-terminal has no modem lines: ENOTTY or EINVAL there means "not supported".
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(fd, TIOCMBIC, &lines) != 0) {
        if (errno == ENOTTY || errno == EINVAL) {
            qCDebug(lcSerial) << device << "has no DTR/RTS lines to switch off";
        } else {
            return refuse("cannot switch DTR and RTS off on");
        }
    }
    // Only output is flushed: input that waits may hold a coin inserted while the port was
    // closed (a restart, a pulled adapter), and the framing sorts out noise.
    ::tcflush(fd, TCOFLUSH);

    m_fd = fd;
    m_device = device;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SerialPort::readyRead);
    qCInfo(lcSerial) << "opened" << device << "at 19200 8N1";
    return {};
}

void TermiosSerialPort::close()
{
    if (m_notifier) {
        // close() may run inside the notifier's own signal (a read that finds the line gone).
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        qCInfo(lcSerial) << "closed" << m_device;
    }
}

QByteArray TermiosSerialPort::read(int maxBytes)
{
    if (m_fd < 0 || maxBytes <= 0) {
        return {};
    }
    QByteArray buffer(maxBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), static_cast<size_t>(maxBytes));
        if (n > 0) {
            buffer.truncate(n);
            return buffer;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return {};
        }
        fail(n == 0 ? QStringLiteral("the device has gone away") : errnoText());
        return {};
    }
}

int TermiosSerialPort::bytesAvailable() const
{
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0) {
        return -1;
    }
    return count;
}

void TermiosSerialPort::fail(const QString &message)
{
    const QString error = QStringLiteral("%1: %2").arg(m_device, message);
    qCWarning(lcSerial).noquote() << "line failure on" << error;
    close();
    // Raised from the event loop once read() has returned, so that a handler showing a modal
    // message never runs inside the caller's poll.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            Q_EMIT errorOccurred(error);
        },
        Qt::QueuedConnection);
}

} // namespace tavolin
