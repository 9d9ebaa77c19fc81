#pragma once

#include "common/IniFile.h"
#include "common/Result.h"
#include "kiosk/CoinMessages.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavolin {

class Clock;
class SerialPort;

// The coin acceptor's line, without widgets: the port, the framing buffer, the record of the
// messages not yet settled and the reopen schedule. The kiosk bar only asks it for the next
// message and settles each one when its tick has dealt with it.
//
// Bytes are read as they arrive (and by every poll), framed, and every complete message is
// recorded durably in the settings file before anything credits it. settle() writes the record
// back without the messages taken, in the same write as what the caller credits for them, so a
// coin is credited exactly once even when the program is killed between two steps: a restart
// takes back what was recorded and not yet settled.
//
// A line failure closes the port and is reported once through lineFailed(); every later poll
// tries the device again, no more often than every ReopenEveryMsecs, quietly.
class CoinAcceptor : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 ReopenEveryMsecs = 2000;
    // One read of the line; a poll reads until the line is empty.
    static constexpr int ReadChunk = 4096;

    // `record` is the settings file that keeps the messages not yet settled.
    CoinAcceptor(SerialPort &port, const Clock &clock, IniFile record, CoinFrame frame = {}, QObject *parent = nullptr);

    // Opens the line. On failure the reopen schedule takes over (and the caller reports it).
    Status open(const QString &device);
    bool isOpen() const;
    const QString &device() const { return m_device; }

    // Queues the messages recorded before a restart ahead of anything read since. A service code
    // among them is dropped: it was an operator's request, not money.
    void takeBackRecorded();

    // Reads whatever waits on the line and records the complete messages; reopens a failed line
    // once it is due. Runs by itself as bytes arrive; the tick calls it too.
    void poll();

    // The oldest message not yet taken. It stays recorded until settle().
    std::optional<CoinMessage> takeMessage();
    qsizetype pendingMessages() const { return m_buffer.pendingMessages(); }
    // Writes the record without the messages taken so far, together with `credit`, in one
    // atomic write of the settings file.
    Status settle(const QList<IniFile::Change> &credit = {});

Q_SIGNALS:
    // The line failed (a pulled adapter, a line error); raised once per failure.
    void lineFailed(const QString &reason);

private:
    void read();
    void logDropped();
    IniFile::Change recordChange() const;
    void reopenIfDue();
    void onPortError(const QString &reason);

    SerialPort &m_port;
    const Clock &m_clock;
    IniFile m_record;
    CoinMessageBuffer m_buffer;
    // Taken by the tick and not yet settled: still part of the record.
    QList<QByteArray> m_taken;
    QString m_device;
    qint64 m_nextReopenAt = 0;
};

} // namespace tavolin
