#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavolin {

// One message of the coin acceptor: six bytes, of which the second to fifth are the decimal
// count; the first and the last are the acceptor's frame.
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

// What a message from this terminal's acceptor looks like beyond its four digits: the first and
// the sixth byte (any byte when unset) and the largest count one message can believably carry.
// Line noise that happens to hold four digits in a row is told apart by these.
struct CoinFrame
{
    static constexpr int DefaultMaxCount = 1100; // 100 currency units at a factor of 1

    std::optional<char> first;
    std::optional<char> last;
    int maxCount = DefaultMaxCount;

    // Whether a message of the right shape (see CoinMessage::parse) fits this frame and count.
    bool fits(const CoinMessage &message) const;
};

// Frames the bytes the serial port delivers into whole messages, however the reads split them.
// A byte that cannot start a message (it is not the frame's first byte, one of the next four
// is not a digit, or the sixth is not the frame's last byte) is dropped as noise and kept for the
// log; the bytes after it are framed again, so one bad byte costs no coin. A window of the right
// shape whose count is above the frame's largest is noise as well: it is reported as rejected,
// and only its first byte is dropped, so that a real message inside it is still found.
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
    // complete messages beyond it are dropped and counted as coins lost to the flood.
    explicit CoinMessageBuffer(
        CoinFrame frame = {}, qsizetype capacity = DefaultCapacity, qint64 staleAfterMsecs = DefaultStaleAfterMsecs);

    // What one read of the port delivered. Call it on every poll, with the monotonic time, also
    // when the read was empty: that is how a stale fragment is recognised. Without a time no
    // fragment ever goes stale.
    void append(const QByteArray &bytes, std::optional<qint64> nowMonotonicMsecs = std::nullopt);
    // The oldest complete message, one per call.
    std::optional<QByteArray> takeMessage();
    // Messages queued before everything that is queued now (those recorded before a restart).
    void restore(const QList<QByteArray> &messages);
    const QList<QByteArray> &messages() const { return m_messages; }

    // Noise bytes dropped since the last call (at most the capacity of them), for the log.
    QByteArray takeDroppedBytes();
    // Windows of the right shape dropped since the last call because their count is above the
    // frame's largest: how many, and the first of them for the log.
    qsizetype takeRejected(QByteArray *first = nullptr);
    // Complete messages (coins) dropped by the flood cap since the last call.
    qsizetype takeFloodDropped();

    qsizetype pendingMessages() const { return m_messages.size(); }
    const QByteArray &fragment() const { return m_fragment; }
    qint64 droppedTotal() const { return m_droppedTotal; }
    void clear();

private:
    void drop(const QByteArray &bytes);
    // Whether a message can start at `pos` of `work`, judging by the bytes that have arrived.
    bool mayStartAt(const QByteArray &work, qsizetype pos) const;

    CoinFrame m_frame;
    qsizetype m_capacity;
    qsizetype m_maxMessages; // room for these and a fragment of at most five bytes
    qint64 m_staleAfterMsecs;
    QList<QByteArray> m_messages;
    QByteArray m_fragment;
    qint64 m_fragmentReadAt = 0;
    QByteArray m_dropped;
    qint64 m_droppedTotal = 0;
    qsizetype m_rejected = 0;
    QByteArray m_firstRejected;
    qsizetype m_floodDropped = 0;
};

// The messages read from the line and not yet settled, as the settings file keeps them: each
// message in hexadecimal, separated by blanks, oldest first. Unreadable entries are skipped.
QString encodeCoinRecord(const QList<QByteArray> &messages);
QList<QByteArray> decodeCoinRecord(const QString &text);

} // namespace tavolin
