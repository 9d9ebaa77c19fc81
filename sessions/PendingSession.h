#pragma once

#include "common/Result.h"
#include "sessions/SessionStore.h"

#include <QString>

#include <optional>

namespace tavolin {

class KioskSession;

// A save or a recovery whose store transaction and credit change cannot be one atomic step:
// the database commit and the settings write are two files. The operation is recorded durably
// before its commit and cleared once the credit is written; a restart finds the record and
// settles it by asking the store whether the commit happened, so that no kill point leaves both
// the saved session and the credit, or neither.
struct PendingSession
{
    enum class Kind { Save, Recovery };

    Kind kind = Kind::Save;
    bool ftp = false; // which store: the server's list, or the local one in `sessionsFolder`
    QString sessionsFolder;
    SavedSession session; // as saved, or as read for the recovery
    SessionClaim claim; // recovery
    QString stagingFolder; // save
    // Recovery: "tempsRestant" before the credit. The credit is written only after the commit
    // and the clock stands meanwhile, so another value means the credit was written.
    QString creditBefore;
    // Save: the restored credit held back while the store could not be asked; -1 when none.
    // Recovery: 1 once a restart found the credit not written (the clock runs again after it).
    qint64 held = -1;
};

// The record, one file beside the settings (readable by the kiosk user alone: it holds a
// password hash). Writes are atomic and durable.
class PendingSessionFile
{
public:
    explicit PendingSessionFile(QString path);

    static QString fileName() { return QStringLiteral("pendingsession.ini"); }
    const QString &path() const { return m_path; }

    std::optional<PendingSession> read() const;
    Status write(const PendingSession &pending);
    Status clear();

private:
    QString m_path;
};

enum class PendingOutcome {
    None, // nothing was pending
    Settled, // the record is settled and cleared
    Waiting, // the store cannot be asked yet; the record stays (with any credit held back)
};

// Settles a record left by a stopped terminal. `store` is the store the record names (nullptr
// when it cannot be made, which counts as unreachable). Called at start-up before the clock
// starts, and again whenever the store becomes reachable.
PendingOutcome settlePendingSession(PendingSessionFile &file, SessionStore *store, KioskSession &kiosk);

} // namespace tavolin
