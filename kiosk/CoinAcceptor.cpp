#include "kiosk/CoinAcceptor.h"

#include "common/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAcceptor, "tavolin.coins")

namespace tavolin {

namespace {

// A poll reads at most this many chunks; a line that sends more is read on the next arrival.
constexpr int MaxChunksPerPoll = 64;
// How much of the dropped noise the log shows.
constexpr qsizetype NoiseShown = 32;

} // namespace

CoinAcceptor::CoinAcceptor(SerialPort &port, const Clock &clock, IniFile record, CoinFrame frame, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_clock(clock)
    , m_record(std::move(record))
    , m_buffer(frame)
{
    connect(&m_port, &SerialPort::readyRead, this, &CoinAcceptor::read);
    connect(&m_port, &SerialPort::errorOccurred, this, &CoinAcceptor::onPortError);
}

Status CoinAcceptor::open(const QString &device)
{
    m_device = device;
    const Status opened = m_port.open(device);
    if (!opened) {
        m_nextReopenAt = m_clock.monotonicMsecs() + ReopenEveryMsecs;
    }
    return opened;
}

bool CoinAcceptor::isOpen() const
{
    return m_port.isOpen();
}

void CoinAcceptor::takeBackRecorded()
{
    QList<QByteArray> recorded = decodeCoinRecord(m_record.readString(keys::settings, keys::monederPendents));
    const qsizetype all = recorded.size();
    recorded.removeIf([](const QByteArray &text) {
        const auto message = CoinMessage::parse(text);
        return !message || message->isServiceCode();
    });
    if (all > recorded.size()) {
        qCInfo(lcAcceptor) << "dropped" << all - recorded.size() << "recorded service code(s) from before the restart";
    }
    if (!recorded.isEmpty()) {
        qCInfo(lcAcceptor) << "taking back" << recorded.size()
                           << "message(s) read before the restart and not yet credited:" << encodeCoinRecord(recorded);
        m_buffer.restore(recorded);
    }
}

void CoinAcceptor::poll()
{
    if (!m_port.isOpen()) {
        reopenIfDue();
    }
    read();
}

void CoinAcceptor::read()
{
    const qsizetype before = m_buffer.pendingMessages();
    const qint64 now = m_clock.monotonicMsecs();
    for (int i = 0; i < MaxChunksPerPoll && m_port.isOpen(); ++i) {
        const QByteArray bytes = m_port.read(ReadChunk);
        if (bytes.isEmpty()) {
            break;
        }
        m_buffer.append(bytes, now);
        logDropped();
    }
    // Every poll ends with an empty read: that is how a stale fragment of noise goes.
    m_buffer.append({}, now);
    logDropped();
    if (m_buffer.pendingMessages() > before) {
        const Status recorded = m_record.writeValues({recordChange()});
        if (!recorded) {
            qCCritical(lcAcceptor).noquote() << "cannot record the messages read:" << recorded.error()
                                             << "- they are credited, but a crash now would lose them";
        }
    }
}

void CoinAcceptor::logDropped()
{
    const QByteArray noise = m_buffer.takeDroppedBytes();
    if (!noise.isEmpty()) {
        qCWarning(lcAcceptor).noquote() << "dropped" << noise.size() << "byte(s) of line noise that start no message:"
                                        << noise.left(NoiseShown).toHex(' ')
                                        << (noise.size() > NoiseShown ? "..." : "");
    }
    QByteArray first;
    if (const qsizetype rejected = m_buffer.takeRejected(&first)) {
        qCWarning(lcAcceptor).noquote() << "dropped" << rejected << "message(s) of line noise with a count above the"
                                        << "largest an acceptor sends; the first:" << first.toHex(' ');
    }
    if (const qsizetype flooded = m_buffer.takeFloodDropped()) {
        qCWarning(lcAcceptor) << "dropped" << flooded
                              << "coin message(s): the line sends them faster than they can be credited";
    }
}

std::optional<CoinMessage> CoinAcceptor::takeMessage()
{
    while (const std::optional<QByteArray> text = m_buffer.takeMessage()) {
        m_taken.append(*text);
        if (const auto message = CoinMessage::parse(*text)) {
            return message;
        }
    }
    return std::nullopt;
}

IniFile::Change CoinAcceptor::recordChange() const
{
    const QList<QByteArray> unsettled = m_taken + m_buffer.messages();
    if (unsettled.isEmpty()) {
        return {keys::settings, keys::monederPendents, std::nullopt};
    }
    return {keys::settings, keys::monederPendents, encodeCoinRecord(unsettled)};
}

Status CoinAcceptor::settle(const QList<IniFile::Change> &credit)
{
    m_taken.clear();
    const Status written = m_record.writeValues(QList<IniFile::Change>(credit) << recordChange());
    if (!written) {
        qCCritical(lcAcceptor).noquote() << "cannot write the credit and the record of the coin messages:"
                                         << written.error();
    }
    return written;
}

void CoinAcceptor::reopenIfDue()
{
    const qint64 now = m_clock.monotonicMsecs();
    if (m_device.isEmpty() || now < m_nextReopenAt) {
        return;
    }
    m_nextReopenAt = now + ReopenEveryMsecs;
    if (m_port.open(m_device)) {
        qCInfo(lcAcceptor) << "coin acceptor reopened on" << m_device;
    }
}

void CoinAcceptor::onPortError(const QString &reason)
{
    qCWarning(lcAcceptor).noquote() << "coin acceptor line error:" << reason;
    m_nextReopenAt = m_clock.monotonicMsecs() + ReopenEveryMsecs;
    Q_EMIT lineFailed(reason);
}

} // namespace tavolin
