#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace tavolin {

// The coin acceptor's line: 19200 baud, 8N1, no flow control, DTR and RTS off.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialPort() override = default;

    // `device` is a path such as /dev/ttyS0 (the caller maps port names such as "COM1").
    virtual Status open(const QString &device) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString device() const = 0;
    // Whatever has arrived, at most `maxBytes`, without waiting. A line failure or a vanished
    // device closes the port and emits errorOccurred once, from the event loop.
    virtual QByteArray read(int maxBytes) = 0;

Q_SIGNALS:
    // Bytes wait to be read (or the line failed, which the next read() reports).
    void readyRead();
    void errorOccurred(const QString &message);
};

} // namespace tavolin
