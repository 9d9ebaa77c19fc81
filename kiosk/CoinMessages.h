#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace tavolin {

// One message of the coin acceptor: six bytes, of which the second to fifth are the decimal
// count; the first and the last carry nothing the terminal uses.
struct CoinMessage
{
    static constexpr int Length = 6;
    static constexpr int ServiceCode = 99;

    QByteArray text;
    int count = 0;

    // nullopt unless the text has the shape of a message (six bytes, four ASCII digits inside).
    static std::optional<CoinMessage> parse(const QByteArray &text);

    bool isServiceCode() const { return count == ServiceCode; }
    // Counts of 100 and below (the service code too) pay nothing.
    int steps() const { return count > 100 ? count - 100 : 0; }
};

// Frames the bytes the serial port delivers into whole messages, however the reads split them.
// A byte that cannot start a message (one of the next four bytes is not a digit) is dropped and
// kept for the log; the bytes after it are framed again, so one bad byte costs no coin.
//
// A fragment of a message is kept across reads. Because a message takes a few milliseconds on
// the line, a fragment that an empty read finds still incomplete after staleAfterMsecs is line
// noise, and is dropped so that it cannot swallow the start of the next real message.
class CoinMessageBuffer
{
public:
    static constexpr qsizetype DefaultCapacity = 4096;
    static constexpr qint64 DefaultStaleAfterMsecs = 500;

    // capacity bounds the bytes held (queued messages and the fragment) against a flooding line;
    // messages beyond it are dropped.
    explicit CoinMessageBuffer(qsizetype capacity = DefaultCapacity, qint64 staleAfterMsecs = DefaultStaleAfterMsecs);

    // What one read of the port delivered. Call it on every poll, with the monotonic time, also
    // when the read was empty: that is how a stale fragment is recognised. Without a time no
    // fragment ever goes stale.
    void append(const QByteArray &bytes, std::optional<qint64> nowMonotonicMsecs = std::nullopt);
    // The oldest complete message, one per call.
    std::optional<QByteArray> takeMessage();
    // Bytes dropped since the last call (at most the capacity of them), for the log.
    QByteArray takeDroppedBytes();

    qsizetype pendingMessages() const { return m_messages.size(); }
    const QByteArray &fragment() const { return m_fragment; }
    qint64 droppedTotal() const { return m_droppedTotal; }
    void clear();

private:
    void drop(const QByteArray &bytes);

    qsizetype m_capacity;
    qsizetype m_maxMessages; // room for these and a fragment of at most five bytes
    qint64 m_staleAfterMsecs;
    QList<QByteArray> m_messages;
    QByteArray m_fragment;
    qint64 m_fragmentReadAt = 0;
    QByteArray m_dropped;
    qint64 m_droppedTotal = 0;
};

} // namespace tavolin
