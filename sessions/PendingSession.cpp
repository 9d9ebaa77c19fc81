#include "sessions/PendingSession.h"

#include "common/IniFile.h"
#include "sessions/KioskSession.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPending, "tavolin.sessions.pending")

namespace tavolin {

namespace {

const QString Section = QStringLiteral("pending");

// Values are kept percent-encoded, so that no path or name can break the line they stand on.
QString encode(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString decode(const std::optional<QString> &value)
{
    return value ? QString::fromUtf8(QByteArray::fromPercentEncoding(value->toLatin1())) : QString();
}

} // namespace

PendingSessionFile::PendingSessionFile(QString path)
    : m_path(std::move(path))
{ }

std::optional<PendingSession> PendingSessionFile::read() const
{
    QFile file(m_path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPending) << "cannot read" << m_path;
        return std::nullopt;
    }
    const IniDocument document = IniDocument::parse(file.readAll());
    const auto value = [&](const char *key) {
        return decode(document.value(Section, QLatin1String(key)));
    };
    PendingSession pending;
    const QString kind = value("kind");
    if (kind == QLatin1String("save")) {
        pending.kind = PendingSession::Kind::Save;
    } else if (kind == QLatin1String("recovery")) {
        pending.kind = PendingSession::Kind::Recovery;
    } else {
        qCWarning(lcPending) << m_path << "holds no operation that can be settled";
        return std::nullopt;
    }
    pending.ftp = value("ftp") == QLatin1String("1");
    pending.sessionsFolder = value("sessionsFolder");
    pending.session.user = value("user");
    pending.session.password = value("password");
    pending.session.remainingMsecs = value("remainingMsecs").toLongLong();
    pending.session.remainingText = value("remainingText");
    pending.session.expiryText = value("expiryText");
    pending.session.expiry = QDate::fromString(value("expiry"), Qt::ISODate);
    pending.claim.folder = value("claim");
    pending.stagingFolder = value("staging");
    pending.creditBefore = value("creditBefore");
    bool ok = false;
    pending.held = value("held").toLongLong(&ok);
    if (!ok) {
        pending.held = -1;
    }
    return pending;
}

Status PendingSessionFile::write(const PendingSession &pending)
{
    IniDocument document;
    const auto put = [&](const char *key, const QString &value) {
        document.setValue(Section, QLatin1String(key), encode(value));
    };
    put("kind", pending.kind == PendingSession::Kind::Save ? QStringLiteral("save") : QStringLiteral("recovery"));
    put("ftp", pending.ftp ? QStringLiteral("1") : QStringLiteral("0"));
    put("sessionsFolder", pending.sessionsFolder);
    put("user", pending.session.user);
    put("password", pending.session.password);
    put("remainingMsecs", QString::number(pending.session.remainingMsecs));
    put("remainingText", pending.session.remainingText);
    put("expiryText", pending.session.expiryText);
    put("expiry", pending.session.expiry.toString(Qt::ISODate));
    put("claim", pending.claim.folder);
    put("staging", pending.stagingFolder);
    put("creditBefore", pending.creditBefore);
    put("held", QString::number(pending.held));
    const Status written = writeFileAtomically(m_path, document.toBytes(), true);
    if (!written) {
        qCWarning(lcPending).noquote() << "cannot record the pending operation:" << written.error();
    }
    return written;
}

Status PendingSessionFile::clear()
{
    if (QFileInfo::exists(m_path) && !QFile::remove(m_path)) {
        qCWarning(lcPending) << "cannot remove" << m_path;
        return Status::failure(QStringLiteral("cannot remove %1").arg(m_path));
    }
    return {};
}

PendingOutcome settlePendingSession(PendingSessionFile &file, SessionStore *store, KioskSession &kiosk)
{
    std::optional<PendingSession> pending = file.read();
    if (!pending) {
        return PendingOutcome::None;
    }
    PendingSession &p = *pending;
    const QString user = p.session.user;

    if (p.kind == PendingSession::Kind::Save) {
        const Result<bool> held = store ? store->holds(p.session) : Result<bool>::failure(QStringLiteral("no store"));
        if (!held) {
            // Until the store answers, the time may be saved there: it must not be on the clock too.
            if (p.held < 0) {
                p.held = kiosk.remainingMsecs();
                kiosk.setRemaining(0);
                (void)file.write(p);
                qCWarning(lcPending).noquote() << "the save of" << user << "cannot be checked yet (" << held.error()
                                               << "); the credit is held back";
            }
            return PendingOutcome::Waiting;
        }
        store->discardStagingFolder(p.stagingFolder);
        if (held.value()) {
            qCInfo(lcPending).noquote() << "the save of" << user << "had committed; its time leaves the clock";
            // The save zeroes the credit and counts itself in one write, and it saves a second or
            // more: a credit of zero means that write was made.
            if (p.held < 0) {
                if (kiosk.remainingMsecs() > 0) {
                    kiosk.setRemainingAndCount(0, 1, 0);
                }
                kiosk.setSessionOpen(false);
                (void)file.clear();
            } else {
                (void)file.clear();
                if (p.held > 0) {
                    kiosk.countSessions(1, 0);
                }
            }
        } else {
            qCInfo(lcPending).noquote() << "the save of" << user << "had not committed; the credit stays";
            if (p.held >= 0) {
                kiosk.addRemaining(p.held);
                kiosk.setSessionOpen(kiosk.remainingMsecs() >= 1000);
            }
            (void)file.clear();
        }
        return PendingOutcome::Settled;
    }

    // The clock stood from before the record to after the credit, so a changed credit means the
    // credit was written, which happens only after the commit.
    if (p.held < 0) {
        if (kiosk.persistedRemaining() != p.creditBefore) {
            // And counted, in the same write.
            qCInfo(lcPending).noquote() << "the recovery of" << user << "was credited";
            (void)file.clear();
            return PendingOutcome::Settled;
        }
        p.held = 1;
        (void)file.write(p);
    }
    const Result<bool> committed =
        store ? store->claimCommitted(p.session, p.claim) : Result<bool>::failure(QStringLiteral("no store"));
    if (!committed) {
        qCWarning(lcPending).noquote() << "the recovery of" << user << "cannot be checked yet:" << committed.error();
        return PendingOutcome::Waiting;
    }
    if (committed.value()) {
        qCInfo(lcPending).noquote() << "the recovery of" << user << "had committed; crediting"
                                    << p.session.remainingText << "- its files wait in" << p.claim.folder;
        // The claim stays committed after the credit, so a stop before the record is cleared would
        // credit the session again at the next start. The record goes back to "credit not yet
        // written" with the credit as it stands now: a changed credit then says it was written.
        p.held = -1;
        p.creditBefore = kiosk.persistedRemaining();
        if (const Status recorded = file.write(p); !recorded) {
            qCWarning(lcPending).noquote()
                << "the recovery of" << user << "is credited without its record:" << recorded.error();
        }
        kiosk.setRemainingAndCount(kiosk.remainingMsecs() + p.session.remainingMsecs, -1, 1);
        kiosk.setSessionOpen(true);
        (void)file.clear();
    } else {
        qCInfo(lcPending).noquote() << "the recovery of" << user << "had not committed; the session stays saved";
        store->abandonClaim(p.session, p.claim);
        (void)file.clear();
    }
    return PendingOutcome::Settled;
}

} // namespace tavolin
