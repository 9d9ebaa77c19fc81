#pragma once

#include "common/Result.h"
#include "data/Database.h"

#include <QString>

namespace tavolin {

// Brings an open data.mdb up to the current layout: makes sure three programs are allowed,
// creates Botons with its default link buttons, and adds the columns later releases introduced.
//
// Each block learns whether its work is done by trying it: creating a table or column that is
// already there (or inserting a program name that is already there) fails, and that failure
// ends the block quietly. A block runs in one transaction, so it is applied whole or not at all:
// a block cut short never leaves, say, a Botons table with half its rows that later starts would
// take for finished.
void CreaCampsiTaules(Database &db);

// Opens data.mdb in `folder` and upgrades it. An error when the file cannot be opened, for the
// kiosk's start-up message; otherwise the open connection, for the caller to keep or drop.
Result<Database> CreaCampsiTaules(const QString &folder);

} // namespace tavolin
