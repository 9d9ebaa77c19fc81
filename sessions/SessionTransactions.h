#pragma once

#include "sessions/PendingSession.h"
#include "sessions/SessionStore.h"

#include <functional>

namespace tavolin {

class KioskSession;

// The two moves of money between the clock and a store, in the order that keeps them whole:
// the operation is recorded durably, the store commits, and only then does the clock change.
// A stop at any point leaves a record that settlePendingSession() settles at the next start.
namespace sessiontransactions {

// Called at the named points ("recorded", "committed", "credit written"); tests stop there.
using StepHook = std::function<void(const char *point)>;

enum class SaveResult {
    Saved, // the time left the clock; the clock stands until the caller has ended the session
    NothingLeft, // the clock stood at zero (the session had ended): nothing was saved
    Failed, // see the outcome; the clock runs again with the customer's time on it
};

// Saves the time on the clock under `session` (its user, password and expiry set by the caller)
// with the staged working folder. The clock stops first; what it holds then is the time saved.
SaveResult saveClockTime(SessionStore &store, PendingSessionFile &pending, KioskSession &kiosk, SavedSession &session,
    const PendingSession &record, StoreOutcome *outcome, const StepHook &hook = {});

// Takes `found` out of the store and adds its time to the clock, which must stand meanwhile.
// Gives the claim whose folder holds the session's files.
StoreOutcome recoverToClock(SessionStore &store, PendingSessionFile &pending, KioskSession &kiosk,
    const SavedSession &found, const PendingSession &record, SessionClaim *claim, const StepHook &hook = {});

} // namespace sessiontransactions

} // namespace tavolin
