#include "net/SharedFile.h"

#include "platform/DurableWrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QThread>

Q_LOGGING_CATEGORY(lcSharedFile, "tavolin.sharedfile")

namespace tavolin {

namespace {

constexpr qint64 MaxFileBytes = 64 << 20;
constexpr qint64 MaxOwnerBytes = 4096;

qint64 monotonicMsecs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void pauseBriefly()
{
    // Random, so that two terminals that collided do not collide again in step.
    QThread::msleep(20 + QRandomGenerator::global()->bounded(60));
}

} // namespace

QByteArray sharedFileOwner(const QString &computer, qint64 pid, const QDateTime &utc, const QByteArray &token)
{
    return "computer=" + computer.toUtf8() + "\npid=" + QByteArray::number(pid) +
        "\ntime=" + utc.toUTC().toString(Qt::ISODate).toLatin1() + "\ntoken=" + token + '\n';
}

QDateTime sharedFileOwnerTime(const QByteArray &owner)
{
    for (const QByteArray &line : owner.split('\n')) {
        if (line.startsWith("time=")) {
            QDateTime time = QDateTime::fromString(QString::fromLatin1(line.mid(5).trimmed()), Qt::ISODate);
            return time.isValid() ? time.toUTC() : QDateTime();
        }
    }
    return {};
}

SharedFileTransaction::SharedFileTransaction(FtpSession &session, QString file, Options options)
    : m_session(session)
    , m_file(std::move(file))
    , m_lock(m_file + QStringLiteral(".lock"))
    , m_options(std::move(options))
{
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    m_token = QByteArray::number(a, 16).rightJustified(16, '0') + QByteArray::number(b, 16).rightJustified(16, '0');
}

bool SharedFileTransaction::expired() const
{
    return monotonicMsecs() >= m_deadline;
}

SharedFileTransaction::Result SharedFileTransaction::run(const Change &change)
{
    m_deadline = monotonicMsecs() + m_options.waitMsecs;
    Result result;
    for (;;) {
        ++result.attempts;
        FtpError error;
        const Step locked = acquire(error);
        if (locked == Step::Fail) {
            result.outcome = Outcome::Failed;
            result.error = error;
            return result;
        }
        if (locked == Step::Retry) {
            qCInfo(lcSharedFile).noquote() << m_file << "stayed locked by another terminal";
            result.outcome = Outcome::Busy;
            return result;
        }
        const Step step = underLock(change, result);
        release();
        if (step == Step::Done) {
            return result;
        }
        if (step == Step::Fail) {
            result.outcome = Outcome::Failed;
            return result;
        }
        qCInfo(lcSharedFile).noquote() << m_file << "changed under us; starting again";
        if (expired()) {
            result.outcome = Outcome::Busy;
            return result;
        }
        pauseBriefly();
    }
}

SharedFileTransaction::Step SharedFileTransaction::acquire(FtpError &error)
{
    m_owner =
        sharedFileOwner(m_options.owner, QCoreApplication::applicationPid(), QDateTime::currentDateTimeUtc(), m_token);
    m_seenSince = -1;
    int refusedWithoutLock = 0;
    for (;;) {
        const FtpStatus made = m_session.makeDir(m_lock);
        if (made) {
            const FtpStatus stored = m_session.uploadBytes(m_owner, m_lock + QStringLiteral("/owner"));
            if (stored) {
                return Step::Done;
            }
            error = stored.error();
            (void)m_session.removeDir(m_lock);
            return Step::Fail;
        }
        if (made.error().kind != FtpErrorKind::Refused) {
            error = made.error();
            return Step::Fail;
        }

        // Someone holds the lock, or MKD was refused for another reason.
        QByteArray seen;
        const auto owner = m_session.downloadBytes(m_lock + QStringLiteral("/owner"), MaxOwnerBytes);
        if (owner) {
            seen = owner.value();
        } else if (owner.error().kind == FtpErrorKind::NotFound) {
            const auto names = m_session.listNames();
            if (!names) {
                error = names.error();
                return Step::Fail;
            }
            if (!names.value().contains(m_lock)) {
                // No lock there: it was just released, or we may not make folders at all.
                if (++refusedWithoutLock >= 3) {
                    error = made.error();
                    return Step::Fail;
                }
                continue;
            }
            // A lock folder without an owner: being made this instant, or left half-made.
        } else {
            error = owner.error();
            return Step::Fail;
        }
        refusedWithoutLock = 0;

        const qint64 now = monotonicMsecs();
        if (m_seenSince < 0 || seen != m_seenOwner) {
            m_seenOwner = seen;
            m_seenSince = now;
        }
        const QDateTime since = sharedFileOwnerTime(seen);
        const qint64 leaseMsecs = qint64(m_options.leaseSecs) * 1000;
        const bool staleByTime = since.isValid() && since.msecsTo(QDateTime::currentDateTimeUtc()) > leaseMsecs;
        const bool staleBySight = now - m_seenSince > leaseMsecs;
        if (staleByTime || staleBySight) {
            breakLock(seen);
            continue;
        }
        if (expired()) {
            return Step::Retry;
        }
        pauseBriefly();
    }
}

void SharedFileTransaction::breakLock(const QByteArray &staleOwner)
{
    // Only one terminal can rename the lock away; the others find it gone.
    const QString aside = m_lock + QStringLiteral(".stale-") + QString::fromLatin1(m_token);
    if (!m_session.rename(m_lock, aside)) {
        return;
    }
    const QString asideOwner = aside + QStringLiteral("/owner");
    const auto owner = m_session.downloadBytes(asideOwner, MaxOwnerBytes);
    const QByteArray found = owner ? owner.value() : QByteArray();
    const bool readable = owner.ok() || owner.error().kind == FtpErrorKind::NotFound;
    if (readable && found == staleOwner) {
        qCInfo(lcSharedFile).noquote() << "broke the stale lock of" << m_file << "held by"
                                       << QString::fromUtf8(staleOwner).simplified();
    } else if (m_session.rename(aside, m_lock)) {
        // Another terminal broke it first and took a fresh lock, which we moved: it is back.
        m_seenSince = -1;
        return;
    }
    // Gone for good (ours to clear, or a fresh lock we could not put back: its owner finds its
    // lock lost before it commits and starts again).
    (void)m_session.removeFile(asideOwner);
    (void)m_session.removeDir(aside);
    m_seenSince = -1;
}

bool SharedFileTransaction::stillOurs()
{
    const auto owner = m_session.downloadBytes(m_lock + QStringLiteral("/owner"), MaxOwnerBytes);
    return owner && owner.value() == m_owner;
}

void SharedFileTransaction::release()
{
    // A lock that was broken and taken by another terminal is theirs now: leave it alone.
    if (!stillOurs()) {
        return;
    }
    (void)m_session.removeFile(m_lock + QStringLiteral("/owner"));
    (void)m_session.removeDir(m_lock);
}

SharedFileTransaction::Step SharedFileTransaction::underLock(const Change &change, Result &result)
{
    const auto before = m_session.fileInfo(m_file);
    if (!before && before.error().kind != FtpErrorKind::NotFound) {
        result.error = before.error();
        return Step::Fail;
    }
    const bool existed = before.ok();
    QByteArray contents;
    if (existed) {
        const auto got = m_session.downloadBytes(m_file, MaxFileBytes);
        if (!got) {
            if (got.error().kind == FtpErrorKind::NotFound) {
                return Step::Retry; // removed between SIZE and RETR: someone ignored the lock
            }
            result.error = got.error();
            return Step::Fail;
        }
        contents = got.value();
        if (contents.size() != before.value().size) {
            return Step::Retry;
        }
    }

    QByteArray changed = contents;
    if (!change(changed) || changed == contents) {
        result.outcome = Outcome::Unchanged;
        result.contents = contents;
        keepLocalCopy(contents);
        return Step::Done;
    }

    const QString temp = m_file + QLatin1Char('.') + QString::fromLatin1(m_token) + QStringLiteral(".tmp");
    const FtpStatus uploaded = m_session.uploadBytes(changed, temp);
    if (!uploaded) {
        (void)m_session.removeFile(temp);
        result.error = uploaded.error();
        return Step::Fail;
    }
    // The file must still be the one we read, and the lock still ours.
    const auto after = m_session.fileInfo(m_file);
    const bool unchanged =
        existed ? (after && after.value() == before.value()) : (!after && after.error().kind == FtpErrorKind::NotFound);
    if (!unchanged || !stillOurs()) {
        (void)m_session.removeFile(temp);
        return Step::Retry;
    }
    const Step renamed = commitRename(temp, changed, existed, result.error);
    if (renamed == Step::Done) {
        result.outcome = Outcome::Committed;
        result.contents = changed;
        keepLocalCopy(changed);
    }
    return renamed;
}

SharedFileTransaction::Step SharedFileTransaction::commitRename(
    const QString &temp, const QByteArray &contents, bool fileExisted, FtpError &error)
{
    FtpStatus renamed = m_session.rename(temp, m_file);
    if (renamed) {
        return Step::Done;
    }
    const FtpErrorKind kind = renamed.error().kind;
    if (kind == FtpErrorKind::Refused && fileExisted) {
        // Some servers will not rename over an existing file: delete it first, still locked.
        if (m_session.removeFile(m_file)) {
            renamed = m_session.rename(temp, m_file);
            if (renamed) {
                return Step::Done;
            }
            // The new contents live on only in the temporary file: keep it for the operator.
            error = renamed.error();
            qCCritical(lcSharedFile).noquote()
                << m_file << "was removed but" << temp << "could not take its place:" << error.text;
            return Step::Fail;
        }
    } else if (kind == FtpErrorKind::Timeout || kind == FtpErrorKind::Cut || kind == FtpErrorKind::Protocol) {
        // The rename may or may not have happened: look, still under the lock.
        const auto now = m_session.downloadBytes(m_file, MaxFileBytes);
        if (now && now.value() == contents) {
            return Step::Done;
        }
        const auto names = m_session.listNames();
        if (names && names.value().contains(temp)) {
            renamed = m_session.rename(temp, m_file);
            if (renamed) {
                return Step::Done;
            }
        }
    }
    error = renamed.error();
    qCWarning(lcSharedFile).noquote() << "could not put the new" << m_file << "in place:" << error.text;
    (void)m_session.removeFile(temp);
    return Step::Fail;
}

void SharedFileTransaction::keepLocalCopy(const QByteArray &contents) const
{
    if (m_options.localCopy.isEmpty()) {
        return;
    }
    // Only a copy: the server holds the file, so the customer need not wait for the disk's flush.
    const Status written = replaceFileContents(m_options.localCopy, contents, true);
    if (!written) {
        qCWarning(lcSharedFile).noquote() << written.error();
    }
}

} // namespace tavolin
