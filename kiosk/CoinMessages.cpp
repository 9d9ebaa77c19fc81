#include "kiosk/CoinMessages.h"

namespace tavolin {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<CoinMessage> CoinMessage::parse(const QByteArray &text)
{
    if (text.size() != Length) {
        return std::nullopt;
    }
    int count = 0;
    for (int i = 1; i <= 4; ++i) {
        if (!isDigit(text.at(i))) {
            return std::nullopt;
        }
        count = count * 10 + (text.at(i) - '0');
    }
    return CoinMessage{text, count};
}

CoinMessageBuffer::CoinMessageBuffer(qsizetype capacity, qint64 staleAfterMsecs)
    : m_capacity(qMax<qsizetype>(capacity, 2 * CoinMessage::Length - 1))
    , m_maxMessages((m_capacity - (CoinMessage::Length - 1)) / CoinMessage::Length)
    , m_staleAfterMsecs(staleAfterMsecs)
{ }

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
        // Can a message start here? Check the digits that have arrived so far.
        bool fits = true;
        for (qsizetype i = pos + 1; i <= pos + 4 && i < size; ++i) {
            if (!isDigit(work.at(i))) {
                fits = false;
                break;
            }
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
            drop(message); // flooded: keep the messages that came first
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

QByteArray CoinMessageBuffer::takeDroppedBytes()
{
    QByteArray dropped;
    dropped.swap(m_dropped);
    return dropped;
}

void CoinMessageBuffer::clear()
{
    m_messages.clear();
    m_fragment.clear();
    m_dropped.clear();
}

void CoinMessageBuffer::drop(const QByteArray &bytes)
{
    m_droppedTotal += bytes.size();
    const qsizetype room = m_capacity - m_dropped.size();
    if (room > 0) {
        m_dropped += bytes.left(room);
    }
}

} // namespace tavolin
