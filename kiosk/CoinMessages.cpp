#include "kiosk/CoinMessages.h"

#include <QStringList>

namespace tavolin {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int countOf(const QByteArray &work, qsizetype pos)
{
    int count = 0;
    for (qsizetype i = pos + 1; i <= pos + 4; ++i) {
        count = count * 10 + (work.at(i) - '0');
    }
    return count;
}

} // namespace

std::optional<CoinMessage> CoinMessage::parse(const QByteArray &text)
{
    if (text.size() != Length) {
        return std::nullopt;
    }
    for (int i = 1; i <= 4; ++i) {
        if (!isDigit(text.at(i))) {
            return std::nullopt;
        }
    }
    return CoinMessage{text, countOf(text, 0)};
}

bool CoinFrame::fits(const CoinMessage &message) const
{
    return (!first || message.text.at(0) == *first) && (!last || message.text.at(CoinMessage::Length - 1) == *last) &&
        message.count <= maxCount;
}

CoinMessageBuffer::CoinMessageBuffer(CoinFrame frame, qsizetype capacity, qint64 staleAfterMsecs)
    : m_frame(frame)
    , m_capacity(qMax<qsizetype>(capacity, 2 * CoinMessage::Length - 1))
    , m_maxMessages((m_capacity - (CoinMessage::Length - 1)) / CoinMessage::Length)
    , m_staleAfterMsecs(staleAfterMsecs)
{ }

bool CoinMessageBuffer::mayStartAt(const QByteArray &work, qsizetype pos) const
{
    const qsizetype size = work.size();
    if (m_frame.first && work.at(pos) != *m_frame.first) {
        return false;
    }
    for (qsizetype i = pos + 1; i <= pos + 4 && i < size; ++i) {
        if (!isDigit(work.at(i))) {
            return false;
        }
    }
    const qsizetype lastAt = pos + CoinMessage::Length - 1;
    return !m_frame.last || lastAt >= size || work.at(lastAt) == *m_frame.last;
}

void CoinMessageBuffer::append(const QByteArray &bytes, std::optional<qint64> nowMonotonicMsecs)
{
    if (bytes.isEmpty()) {
        if (nowMonotonicMsecs && !m_fragment.isEmpty() && *nowMonotonicMsecs - m_fragmentReadAt >= m_staleAfterMsecs) {
            drop(m_fragment);
            m_fragment.clear();
        }
        return;
    }

    const QByteArray work = m_fragment + bytes;
    const qsizetype size = work.size();
    qsizetype pos = 0;
    qsizetype garbageFrom = -1;
    while (pos < size) {
        bool fits = mayStartAt(work, pos);
        if (fits && size - pos >= CoinMessage::Length && countOf(work, pos) > m_frame.maxCount) {
            // Four digits in a row, but more than one message can carry: noise.
            if (m_rejected++ == 0) {
                m_firstRejected = work.mid(pos, CoinMessage::Length);
            }
            fits = false;
        }
        if (!fits) {
            if (garbageFrom < 0) {
                garbageFrom = pos;
            }
            ++pos;
            continue;
        }
        if (garbageFrom >= 0) {
            drop(work.mid(garbageFrom, pos - garbageFrom));
            garbageFrom = -1;
        }
        if (size - pos < CoinMessage::Length) {
            break; // the rest of this message is still on its way
        }
        const QByteArray message = work.mid(pos, CoinMessage::Length);
        if (m_messages.size() >= m_maxMessages) {
            ++m_floodDropped; // flooded: keep the messages that came first
        } else {
            m_messages.append(message);
        }
        pos += CoinMessage::Length;
    }
    if (garbageFrom >= 0) {
        drop(work.mid(garbageFrom, pos - garbageFrom));
    }
    m_fragment = work.mid(pos);
    if (nowMonotonicMsecs) {
        m_fragmentReadAt = *nowMonotonicMsecs;
    }
}

std::optional<QByteArray> CoinMessageBuffer::takeMessage()
{
    if (m_messages.isEmpty()) {
        return std::nullopt;
    }
    return m_messages.takeFirst();
}

void CoinMessageBuffer::restore(const QList<QByteArray> &messages)
{
    m_messages = messages + m_messages;
}

QByteArray CoinMessageBuffer::takeDroppedBytes()
{
    QByteArray dropped;
    dropped.swap(m_dropped);
    return dropped;
}

qsizetype CoinMessageBuffer::takeRejected(QByteArray *first)
{
    if (first) {
        *first = m_firstRejected;
    }
    m_firstRejected.clear();
    return std::exchange(m_rejected, 0);
}

qsizetype CoinMessageBuffer::takeFloodDropped()
{
    return std::exchange(m_floodDropped, 0);
}

void CoinMessageBuffer::clear()
{
    m_messages.clear();
    m_fragment.clear();
    m_dropped.clear();
    m_rejected = 0;
    m_firstRejected.clear();
    m_floodDropped = 0;
}

void CoinMessageBuffer::drop(const QByteArray &bytes)
{
    m_droppedTotal += bytes.size();
    const qsizetype room = m_capacity - m_dropped.size();
    if (room > 0) {
        m_dropped += bytes.left(room);
    }
}

QString encodeCoinRecord(const QList<QByteArray> &messages)
{
    QStringList hex;
    hex.reserve(messages.size());
    for (const QByteArray &message : messages) {
        hex.append(QString::fromLatin1(message.toHex()));
    }
    return hex.join(QLatin1Char(' '));
}

QList<QByteArray> decodeCoinRecord(const QString &text)
{
    QList<QByteArray> messages;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QByteArray message = QByteArray::fromHex(word.toLatin1());
        if (word.size() == 2 * CoinMessage::Length && message.toHex() == word.toLatin1().toLower() &&
            CoinMessage::parse(message)) {
            messages.append(message);
        }
    }
    return messages;
}

} // namespace tavolin
