#pragma once

#include "platform/SerialPort.h"

class QSocketNotifier;

namespace tavolin {

// A serial line through termios: 19200 baud, 8N1, raw, no flow control, DTR and RTS off.
// The descriptor is non-blocking, so read() returns at once with whatever has arrived, and
// readyRead() is emitted from the event loop as bytes arrive.
class TermiosSerialPort final : public SerialPort
{
    Q_OBJECT
public:
    using SerialPort::SerialPort;
    ~TermiosSerialPort() override;

    Status open(const QString &device) override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    QString device() const override { return m_device; }
    QByteArray read(int maxBytes) override;

    // Bytes waiting in the input queue; -1 when the port is closed or the count is unknown.
    int bytesAvailable() const;

private:
    void fail(const QString &message);

    int m_fd = -1;
    QString m_device;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace tavolin
