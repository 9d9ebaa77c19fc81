#pragma once

#include "common/Result.h"

#include <QDate>

namespace tavolin {

class LocalSessionStore;
class SavedSessions;
class Terminal;

// The upkeep of the saved-sessions store that the console runs.
namespace sessionupkeep {

// One try at reaching the store (the console's TmConectaBDSesions): maps the share when the
// store cannot be found and a share is set; once the store is there, starts the updater, purges
// expired sessions (local mode) and settles a save or a recovery a stop left pending. True when
// the store was found: the tries end.
bool connectStore(Terminal &terminal, SavedSessions &sessions);

// Removes the sessions that expired before `today`, with their folders, and lowers the count of
// saved sessions by the rows really deleted.
Result<int> purgeExpired(Terminal &terminal, LocalSessionStore &store, const QDate &today);

// Lowers (or raises) the count of saved sessions not yet taken back.
void countSavedSessions(Terminal &terminal, int delta);

} // namespace sessionupkeep

} // namespace tavolin
