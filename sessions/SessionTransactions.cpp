#include "sessions/SessionTransactions.h"

#include "data/Storage.h"
#include "sessions/KioskSession.h"
#include "sessions/SessionRules.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionMoves, "tavolin.sessions.moves")

namespace tavolin::sessiontransactions {

namespace {

void step(const StepHook &hook, const char *point)
{
    if (hook) {
        hook(point);
    }
}

} // namespace

SaveResult saveClockTime(SessionStore &store, PendingSessionFile &pending, KioskSession &kiosk, SavedSession &session,
    const PendingSession &record, StoreOutcome *outcome, const StepHook &hook)
{
    *outcome = {};
    // From here the time on the clock is the time saved: the clock stands until the session ends.
    kiosk.stopClock();
    const qint64 remaining = kiosk.remainingMsecs() / 1000 * 1000;
    if (remaining <= 0) {
        store.discardStagingFolder(record.stagingFolder);
        kiosk.startClock();
        return SaveResult::NothingLeft;
    }
    // The settings then hold exactly the time that is saved.
    kiosk.setRemaining(remaining);
    session.remainingMsecs = remaining;
    session.remainingText = sessions::formatSavedTime(remaining);
    session.expiryText = storage::dateToText(session.expiry);

    PendingSession recorded = record;
    recorded.kind = PendingSession::Kind::Save;
    recorded.session = session;
    if (!pending.write(recorded)) {
        store.discardStagingFolder(record.stagingFolder);
        kiosk.startClock();
        *outcome = StoreOutcome::fail(StoreError::Failed, QStringLiteral("the save cannot be recorded"));
        return SaveResult::Failed;
    }
    step(hook, "recorded");
    *outcome = store.save(session, record.stagingFolder);
    if (!outcome->ok()) {
        (void)pending.clear();
        kiosk.startClock();
        return SaveResult::Failed;
    }
    step(hook, "committed");
    // The time leaves the clock and the session is counted as saved, in one write.
    kiosk.setRemainingAndCount(0, 1, 0);
    step(hook, "credit written");
    (void)pending.clear();
    kiosk.setSessionOpen(false);
    qCInfo(lcSessionMoves).noquote() << "saved" << session.remainingText << "under" << session.user << "until"
                                     << session.expiryText;
    return SaveResult::Saved;
}

StoreOutcome recoverToClock(SessionStore &store, PendingSessionFile &pending, KioskSession &kiosk,
    const SavedSession &found, const PendingSession &record, SessionClaim *claim, const StepHook &hook)
{
    *claim = store.prepareClaim(found);
    // The credit as the settings hold it now; a restart compares against it.
    kiosk.setRemaining(kiosk.remainingMsecs());
    PendingSession recorded = record;
    recorded.kind = PendingSession::Kind::Recovery;
    recorded.session = found;
    recorded.claim = *claim;
    recorded.creditBefore = kiosk.persistedRemaining();
    if (!pending.write(recorded)) {
        return StoreOutcome::fail(StoreError::Failed, QStringLiteral("the recovery cannot be recorded"));
    }
    step(hook, "recorded");
    const StoreOutcome claimed = store.claim(found, *claim);
    if (!claimed.ok()) {
        (void)pending.clear();
        return claimed;
    }
    step(hook, "committed");
    // Added to what is on the clock: a coin inserted meanwhile stays the customer's. Counted in
    // the same write.
    kiosk.setRemainingAndCount(kiosk.remainingMsecs() + found.remainingMsecs, -1, 1);
    step(hook, "credit written");
    (void)pending.clear();
    kiosk.setSessionOpen(true);
    qCInfo(lcSessionMoves).noquote() << "recovered" << found.remainingText << "of" << found.user;
    return {};
}

} // namespace tavolin::sessiontransactions
