#pragma once

#include "platform/FtpEngine.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavolin {

// A locked read-modify-write of one file that several terminals share on an FTP server (the
// saved sessions' "usuaris.ini"). Plain FTP has no transactions; this one is built from what
// servers do atomically:
//  - the lock is a folder "<file>.lock" beside the file: MKD of an existing folder is refused, so
//    one terminal wins; it stores an owner file in it (computer, process id, UTC time, a token);
//  - under the lock the file is downloaded (missing means empty), changed in memory by the
//    caller, uploaded under a temporary name and renamed over the file (RNFR/RNTO; a server that
//    will not rename over a file gets a delete first, still under the lock);
//  - before the rename the file's size and time must be as they were when it was read, and the
//    lock must still hold our owner: otherwise a writer ignored the lock or the lock was broken,
//    and the whole transaction starts again;
//  - a lock whose owner time is older than the lease (or that has not changed for a lease on our
//    own clock) belongs to a dead terminal: it is renamed away, which only one terminal can win,
//    and checked to still hold the stale owner; a fresh owner found there is put back.
// Limits: a writer that ignores the lock is caught only by the size and time check (MDTM has
// whole seconds); the lease trusts the terminals' clocks; MKD and rename are only as atomic as
// the server's file system makes them.
class SharedFileTransaction
{
public:
    struct Options
    {
        int leaseSecs = 60;
        // How long to keep trying while another terminal holds the lock or a change collides.
        int waitMsecs = 20000;
        QString owner; // who we are, for the owner file (the computer name)
        // When set, the file as committed (or as read, when nothing changed) is kept here.
        QString localCopy;
    };

    enum class Outcome {
        Committed, // the change is on the server
        Unchanged, // the change function left the file as it was; nothing was written
        Busy, // the lock stayed with another terminal, or changes kept colliding
        Failed, // the server refused or broke off; the file on the server is as it was
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QByteArray contents; // the file as committed, or as read
        FtpError error; // for Failed
        int attempts = 0;
        bool committed() const { return outcome == Outcome::Committed; }
    };

    // Changes `contents` (the file's bytes; empty when it does not exist yet) in place and answers
    // whether to write it. It may run more than once (after a collision) and must then start
    // afresh from the contents it is given. It must keep every line it does not mean to change.
    using Change = std::function<bool(QByteArray &contents)>;

    // `session` is connected and in the folder of `file`, a plain name in that folder.
    SharedFileTransaction(FtpSession &session, QString file, Options options);

    Result run(const Change &change);

private:
    enum class Step { Done, Retry, Fail };

    Step acquire(FtpError &error);
    // Breaks a stale lock whose owner file read `staleOwner`; false on contention.
    void breakLock(const QByteArray &staleOwner);
    Step underLock(const Change &change, Result &result);
    void release();
    bool stillOurs();
    Step commitRename(const QString &temp, const QByteArray &contents, bool fileExisted, FtpError &error);
    void keepLocalCopy(const QByteArray &contents) const;
    bool expired() const;

    FtpSession &m_session;
    QString m_file;
    QString m_lock;
    Options m_options;
    QByteArray m_token;
    QByteArray m_owner;
    qint64 m_deadline = 0;
    // The lock contents seen without a change since this moment (our own monotonic clock).
    QByteArray m_seenOwner;
    qint64 m_seenSince = -1;
};

// The owner file of a lock: "computer=", "pid=", "time=" (UTC, ISO 8601), "token=".
QByteArray sharedFileOwner(const QString &computer, qint64 pid, const QDateTime &utc, const QByteArray &token);
// The time an owner file states; invalid when it does not say.
QDateTime sharedFileOwnerTime(const QByteArray &owner);

} // namespace tavolin
