/*
 * Lists and ends processes within a scope: descendants of a root process (this one unless another
 * is given), or all non-root processes of this user. snapshot() walks /proc and settles descent
 * from parent links plus a cache of pids known to be outside. It names each program from its
 * executable link or, for interpreters, its arguments, and reaps ended orphans this process
 * inherited as subreaper. terminate() pins the target with a pidfd, checks start time, owner and
 * scope afresh and sends SIGTERM. It then hands the pidfd to the Escalator thread, which sends
 * SIGKILL if the process outlives its grace time.
 */
#include "platform/linux/LinuxProcessTable.h"

#include "common/ProgramNames.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcProcess, "tavolin.process")

namespace tavolin {

namespace {

// An orphan that has ended is reaped once it has waited this long with nobody claiming it.
constexpr qint64 ReapDelayMsecs = 1000;
// Bounds the walk up the parent chain, which a racing pid reuse could in theory make circular.
constexpr int MaxAncestry = 4096;

using Clock = std::chrono::steady_clock;

// The three /proc/<pid>/stat fields used here; the start time, in clock ticks since boot, together
// with the pid tells one process from a later one that reuses the pid.
struct StatLine
{
    char state = 0;
    qint64 parentPid = 0;
    quint64 startTime = 0;
};

// Owns one descriptor and closes it on scope exit unless release() has handed it on.
struct FdCloser
{
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// Zombie and dead states: such processes are never listed, only considered for reaping.
bool ended(char state)
{
    return state == 'Z' || state == 'X' || state == 'x';
}

template<typename T>
bool parseNumber(std::string_view text, T &value)
{
    // Only a whole-token number parses: "123" does, while "123x", "" and a value out of T's range
    // fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads a small /proc file, which the kernel produces in one read.
ssize_t readProcFile(const char *path, char *buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ssize_t n = 0;
    do {
        // Reads once, holding back one byte for the terminator; on error n is -1 and the buffer
        // becomes an empty string.
        n = ::read(fd, buffer, size - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    buffer[n > 0 ? n : 0] = 0;
    return n;
}

// "pid (comm) state ppid ... starttime ...". The name in parentheses may hold blanks and ')',
// so the fields are counted from the last ')'.
bool parseStat(std::string_view text, StatLine &out)
{
    // The last ")" is used so a name such as "a) b" cannot shift the fields; counting starts at
    // field 3, the state, two characters after it.
    const size_t close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size()) {
        return false;
    }
    std::string_view rest = text.substr(close + 2);
    // Reaching field 22, the start time, ends the walk; an empty token or the end of the line
    // before that fails.
    for (int field = 3; field <= 22; ++field) {
        const size_t end = rest.find(' ');
        const std::string_view token = rest.substr(0, end);
        if (token.empty()) {
            return false;
        }
        if (field == 3) {
            out.state = token.front();
        } else if (field == 4 && !parseNumber(token, out.parentPid)) {
            return false;
        } else if (field == 22) {
            return parseNumber(token, out.startTime);
        }
        if (end == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(end + 1);
    }
    return false;
}

bool readStat(qint64 pid, StatLine &out)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%lld/stat", static_cast<long long>(pid));
    char buffer[1024];
    const ssize_t n = readProcFile(path, buffer, sizeof(buffer));
    return n > 0 && parseStat(std::string_view(buffer, static_cast<size_t>(n)), out);
}

// The value after "\n<key>\t" in a "Key:\tvalue" /proc file.
std::optional<std::string_view> fieldValue(std::string_view text, std::string_view key)
{
    // A match counts only at the start of the text or right after a newline, so the key cannot
    // match inside another key. The value starts after blanks and ends at the next blank, tab or
    // newline, so "Uid:\t1000\t1000\t1000\t1000" gives the first field, the real uid.
    size_t at = text.find(key);
    while (at != std::string_view::npos && at != 0 && text[at - 1] != '\n') {
        at = text.find(key, at + 1);
    }
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = text.substr(at + key.size());
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    return value.substr(0, value.find_first_of(" \t\n"));
}

std::optional<uint> readRealUid(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%lld/status", static_cast<long long>(pid));
    char buffer[2048];
    const ssize_t n = readProcFile(path, buffer, sizeof(buffer));
    // Any read or parse failure, such as a process that has just ended, gives nullopt, which
    // callers treat as not in scope.
    if (n <= 0) {
        return std::nullopt;
    }
    const auto value = fieldValue(std::string_view(buffer, static_cast<size_t>(n)), "Uid:");
    uint uid = 0;
    if (!value || !parseNumber(*value, uid)) {
        return std::nullopt;
    }
    return uid;
}

// fromComm tells that the name came from comm, which the kernel cuts short; commBytes is its
// length so snapshot() can flag a name that may be cut.
struct ProgramNaming
{
    QString executable;
    bool fromComm = false;
    size_t commBytes = 0;
};

// The file name of the program the process runs. A replaced or deleted executable still
// reports its own name; a process whose executable cannot be read reports its command name.
ProgramNaming executableName(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%lld/exe", static_cast<long long>(pid));
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path, target, sizeof(target));
    // readlink does not terminate its output; a result that fills the buffer may be cut, so it
    // falls through to comm.
    if (n > 0 && n < static_cast<ssize_t>(sizeof(target))) {
        std::string_view link(target, static_cast<size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        // The kernel appends " (deleted)" to the link of an executable removed since start;
        // dropping it keeps the program's own name.
        if (link.size() > deleted.size() && link.substr(link.size() - deleted.size()) == deleted) {
            link.remove_suffix(deleted.size());
        }
        const size_t slash = link.rfind('/');
        if (slash != std::string_view::npos) {
            link.remove_prefix(slash + 1);
        }
        return {QFile::decodeName(QByteArray(link.data(), static_cast<qsizetype>(link.size())))};
    }
    std::snprintf(path, sizeof(path), "/proc/%lld/comm", static_cast<long long>(pid));
    char comm[64];
    const ssize_t c = readProcFile(path, comm, sizeof(comm));
    if (c <= 0) {
        return {};
    }
    std::string_view name(comm, static_cast<size_t>(c));
    // comm ends with a newline, dropped so commBytes counts only the name.
    if (name.back() == '\n') {
        name.remove_suffix(1);
    }
    return {QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size()))), true, name.size()};
}

// The arguments after argv[0]. Read only for interpreters, whose script names the program.
QStringList commandArguments(qint64 pid)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%lld/cmdline", static_cast<long long>(pid));
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return {};
    }
    // A script's name comes early; a few kilobytes are plenty, however long the line.
    const QByteArray raw = file.read(8192);
    QStringList words;
    // Arguments are NUL-separated with a trailing NUL, so "python3\0app.py\0" splits into three
    // words, loses the empty last one and then argv[0], giving ["app.py"]. A read cut at 8192
    // bytes has no trailing NUL, so its partial last word stays.
    for (const QByteArray &word : raw.split('\0')) {
        words.append(QFile::decodeName(word));
    }
    if (!words.isEmpty() && raw.endsWith('\0')) {
        words.removeLast();
    }
    if (!words.isEmpty()) {
        words.removeFirst();
    }
    return words;
}

// Pids that this process holds a pidfd for: QProcess keeps one for each child it runs, and
// waits for that child itself.
QSet<qint64> pidsHeldByPidfd()
{
    QSet<qint64> pids;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return pids;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[64];
        // A link that cannot be read gives an empty view and is skipped.
        const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof(target) - 1);
        const std::string_view link(target, static_cast<size_t>(n > 0 ? n : 0));
        if (link != "anon_inode:[pidfd]" && !link.starts_with("pidfd:")) {
            continue;
        }
        char path[300];
        std::snprintf(path, sizeof(path), "/proc/self/fdinfo/%s", entry->d_name);
        char info[512];
        const ssize_t m = readProcFile(path, info, sizeof(info));
        qint64 pid = 0;
        const auto value = m > 0 ? fieldValue(std::string_view(info, static_cast<size_t>(m)), "Pid:") : std::nullopt;
        // Only a positive pid from the fdinfo "Pid:" line is taken.
        if (value && parseNumber(*value, pid) && pid > 0) {
            pids.insert(pid);
        }
    }
    ::closedir(dir);
    return pids;
}

// Debian 12's <sys/pidfd.h> declares these without C linkage, so C++ cannot link to them.
int openPidfd(qint64 pid)
{
    // Returns -1 with errno set on failure; ESRCH means no process has that pid.
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
}

int sendSignal(int pidfd, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0U));
}

QString errnoText()
{
    // Reads errno at the call, so it must come before anything else that may change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// Holds pidfds of processes asked to end and sends SIGKILL to those still running when their
// grace time is up. One thread, woken through an eventfd when work arrives.
class LinuxProcessTable::Escalator
{
public:
    // The eventfd is nonblocking, so draining it never stalls; if it cannot be made, run() falls
    // back to polling every 50 ms.
    Escalator()
        : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_thread = std::thread([this] {
            run();
        });
    }

    // The thread sees the stop flag on waking, kills whatever is still pending and closes those
    // pidfds before join returns.
    ~Escalator()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
        if (m_wakeFd >= 0) {
            ::close(m_wakeFd);
        }
    }

    // Takes ownership of the pidfd; the deadline lies GraceMsecs from now.
    void watch(int pidfd, qint64 pid)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back({pidfd, pid, Clock::now() + std::chrono::milliseconds(GraceMsecs)});
        }
        wake();
    }

private:
    struct Pending
    {
        int pidfd = -1;
        qint64 pid = 0;
        Clock::time_point deadline;
    };

    // Adds one to the eventfd counter, which makes it readable so poll() in run() returns and the
    // thread sees new entries or the stop flag.
    void wake()
    {
        if (m_wakeFd >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
        }
    }

    // Signals through the pidfd, so a later process reusing the pid is not hit; a failure, such as
    // a process that just exited, is not logged.
    static void kill(const Pending &p)
    {
        if (sendSignal(p.pidfd, SIGKILL) == 0) {
            qCInfo(lcProcess) << "process" << p.pid << "ignored the request to end; killed";
        }
    }

    // Each round copies the pending list under the lock, then polls the eventfd and every pidfd
    // without it, with the nearest deadline as timeout. A pidfd turns readable when its process
    // exits.
    void run()
    {
        for (;;) {
            std::vector<Pending> items;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    // Nobody will be left to finish the job: end the stragglers now.
                    for (const Pending &p : m_pending) {
                        kill(p);
                        ::close(p.pidfd);
                    }
                    m_pending.clear();
                    return;
                }
                items = m_pending;
            }
            std::vector<pollfd> fds;
            fds.push_back({m_wakeFd, POLLIN, 0});
            int timeout = -1;
            const auto start = Clock::now();
            for (const Pending &p : items) {
                fds.push_back({p.pidfd, POLLIN, 0});
                // Rounded up so poll does not wake a millisecond early and spin; a deadline
                // already past gives 0.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(p.deadline - start).count();
                const int ms = static_cast<int>(std::max<qint64>(left, 0));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            // With no eventfd, new work can only be noticed by timing out.
            if (m_wakeFd < 0) {
                timeout = timeout < 0 ? 50 : std::min(timeout, 50);
            }
            ::poll(fds.data(), fds.size(), timeout);
            // Reading resets the counter, so several wakes count as one.
            if (m_wakeFd >= 0 && (fds[0].revents & POLLIN)) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof(count));
            }

            const auto now = Clock::now();
            std::vector<int> done;
            for (size_t i = 0; i < items.size(); ++i) {
                // fds[i + 1] belongs to items[i] because fds[0] is the eventfd.
                if (fds[i + 1].revents != 0) {
                    done.push_back(items[i].pidfd); // it has ended
                } else if (now >= items[i].deadline) {
                    kill(items[i]);
                    done.push_back(items[i].pidfd);
                }
            }
            if (done.empty()) {
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                // Removed by pidfd from the live list, which may have grown since the copy;
                // entries added meanwhile stay for the next round.
                std::erase_if(m_pending, [&](const Pending &p) {
                    return std::find(done.begin(), done.end(), p.pidfd) != done.end();
                });
            }
            // Closed only after removal, so a descriptor number is not reused while still listed.
            for (int fd : done) {
                ::close(fd);
            }
        }
    }

    int m_wakeFd = -1;
    std::mutex m_mutex;
    std::vector<Pending> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

LinuxProcessTable::LinuxProcessTable(ProcessScope scope, qint64 scopeRoot)
    : m_self(::getpid())
    , m_uid(::getuid())
{
    // A non-positive scopeRoot makes this process the root.
    m_root = scopeRoot > 0 ? scopeRoot : m_self;
    // User scope under root would cover every root-owned process, so it is refused when either the
    // real or the effective uid is 0.
    if (scope == ProcessScope::User && (::getuid() == 0 || ::geteuid() == 0)) {
        qCWarning(lcProcess) << "the user scope is refused when running as root; keeping to descendants";
        scope = ProcessScope::Descendants;
    }
    m_scope = scope;
    // As subreaper, orphaned descendants are reparented to this process instead of leaving the
    // tree; their zombies then fall to reapOrphans().
    if (m_scope == ProcessScope::Descendants && ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
        qCWarning(lcProcess) << "cannot become a child subreaper:" << errnoText()
                             << "- double-forked programs will leave the scope";
    }
}

LinuxProcessTable::~LinuxProcessTable() = default;

QList<ProcessInfo> LinuxProcessTable::snapshot() const
{
    struct Entry
    {
        qint64 pid;
        StatLine stat;
        bool outside = false; // known from an earlier snapshot to be outside the scope; stat not read
    };
    // A process never enters the descendants scope after it has started (an orphan goes to the
    // nearest subreaper above it), so a pid found outside need not be read again while it lives.
    // Every FullScanEvery-th snapshot reads every process again, which bounds the life of a
    // misjudged reused pid.
    const bool useCache = m_scope == ProcessScope::Descendants && (++m_snapshots % FullScanEvery) != 0;
    std::vector<Entry> entries;
    entries.reserve(512);
    DIR *dir = ::opendir("/proc");
    if (!dir) {
        qCWarning(lcProcess) << "cannot read /proc:" << errnoText();
        return {};
    }
    while (const dirent *entry = ::readdir(dir)) {
        qint64 pid = 0;
        // Only numeric /proc entries are processes; names such as "self" fail the parse.
        if (!parseNumber(std::string_view(entry->d_name), pid) || pid <= 0) {
            continue;
        }
        if (useCache && m_outside.contains(pid)) {
            entries.push_back({pid, {}, true});
            continue;
        }
        Entry e{pid, {}};
        // A process that ends between readdir and the read is left out.
        if (readStat(pid, e.stat)) {
            entries.push_back(e);
        }
    }
    ::closedir(dir);
    // Sorted so the result lists processes in pid order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.pid < b.pid;
    });

    QHash<qint64, qint64> parentOf;
    parentOf.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry &e : entries) {
        parentOf.insert(e.pid, e.stat.parentPid);
    }
    QHash<qint64, bool> descends; // pid -> descends from the scope root
    // Cached outside pids are seeded as false, so a walk stops at them without their stat.
    for (const Entry &e : entries) {
        if (e.outside) {
            descends.insert(e.pid, false);
        }
    }
    // Walks up until a pid already decided, a missing or non-positive parent, or the root, then
    // stores the answer for every pid on the way. With root 100 and the chain 300 -> 200 -> 100,
    // both 300 and 200 become true, and a later walk 400 -> 300 stops at 300.
    auto descendsFromRoot = [&](qint64 pid) {
        QVarLengthArray<qint64, 32> chain;
        bool result = false;
        qint64 p = pid;
        for (int step = 0; step < MaxAncestry; ++step) {
            const auto known = descends.constFind(p);
            if (known != descends.constEnd()) {
                result = *known;
                break;
            }
            chain.append(p);
            const auto parent = parentOf.constFind(p);
            if (parent == parentOf.constEnd() || *parent <= 0) {
                break;
            }
            if (*parent == m_root) {
                result = true;
                break;
            }
            p = *parent;
        }
        for (qint64 q : chain) {
            descends.insert(q, result);
        }
        return result;
    };

    QList<ProcessInfo> result;
    QList<qint64> zombieChildren;
    QSet<qint64> outside;
    for (const Entry &e : entries) {
        if (e.outside) {
            outside.insert(e.pid);
            continue;
        }
        // Live processes outside the scope are kept for the next snapshot's cache; ended ones are
        // not cached.
        if (m_scope == ProcessScope::Descendants && !ended(e.stat.state) && !descendsFromRoot(e.pid)) {
            outside.insert(e.pid);
        }
        // Zombies are never listed; those whose parent is this process are reaping candidates.
        if (ended(e.stat.state)) {
            if (e.stat.parentPid == m_self) {
                zombieChildren.append(e.pid);
            }
            continue;
        }
        if (e.pid == m_self) {
            continue;
        }
        if (m_scope == ProcessScope::Descendants && !descendsFromRoot(e.pid)) {
            continue;
        }
        // The real uid must equal this process's; a process whose status cannot be read is
        // skipped.
        const auto uid = readRealUid(e.pid);
        if (!uid || *uid != m_uid || (m_scope == ProcessScope::User && *uid == 0)) {
            continue;
        }
        const ProgramNaming naming = executableName(e.pid);
        ProcessInfo info{e.pid, e.stat.parentPid, *uid, naming.executable, e.stat.startTime};
        // Only a name read from the executable link is checked against the interpreters, whose
        // program name then comes from the arguments. A comm name is flagged as cut when it
        // reaches CommNameBytes.
        if (!naming.fromComm && programnames::isInterpreter(naming.executable, m_interpreters)) {
            info.programName = programnames::programName(naming.executable, commandArguments(e.pid), m_interpreters);
        } else {
            info.programName = naming.executable;
            info.nameCut = naming.fromComm && naming.commBytes >= programnames::CommNameBytes;
        }
        result.append(info);
    }
    // Replaced rather than merged, so pids that have vanished drop out of the cache.
    m_outside = std::move(outside);
    reapOrphans(zombieChildren);
    return result;
}

// Ended orphans handed to this process as subreaper would stay in the table for ever. A child
// that QProcess runs is reaped by QProcess through its pidfd, so only children that no pidfd
// here refers to, and that have waited a while, are reaped.
void LinuxProcessTable::reapOrphans(const QList<qint64> &zombieChildren) const
{
    // m_zombieSince changes inside a const method, so it is guarded by its own mutex.
    std::lock_guard lock(m_zombieMutex);
    if (zombieChildren.isEmpty() && m_zombieSince.isEmpty()) {
        return;
    }
    // Each zombie keeps the millisecond time it was first seen; one seen at 5000 and again at 6200
    // is due, while one seen at 5000 and 5600 waits for a later snapshot.
    const qint64 now = QDeadlineTimer::current().deadline();
    QHash<qint64, qint64> waiting;
    QList<qint64> due;
    for (qint64 pid : zombieChildren) {
        const qint64 since = m_zombieSince.value(pid, now);
        // Only zombies in the current list are copied to waiting, so a child reaped elsewhere
        // drops out of m_zombieSince.
        waiting.insert(pid, since);
        if (now - since >= ReapDelayMsecs) {
            due.append(pid);
        }
    }
    if (!due.isEmpty()) {
        // The pidfd scan reads every descriptor of the process, so it runs only when something is
        // due.
        const QSet<qint64> claimed = pidsHeldByPidfd();
        for (qint64 pid : std::as_const(due)) {
            if (claimed.contains(pid)) {
                continue;
            }
            siginfo_t info{};
            // WNOHANG with P_PID reaps exactly that child if it is still a zombie; one not reaped
            // stays in waiting and is tried again next snapshot.
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) == 0 && info.si_pid == pid) {
                qCDebug(lcProcess) << "reaped ended orphan" << pid;
                waiting.remove(pid);
            }
        }
    }
    m_zombieSince = waiting;
}

Status LinuxProcessTable::terminate(const ProcessInfo &process)
{
    const qint64 pid = process.pid;
    // Refused before any system call: this process's own pid and non-positive pids.
    if (pid <= 0 || pid == m_self) {
        return Status::failure(
            QStringLiteral("process %1 is not one this program may end").arg(pid), ErrorKind::OutsideScope);
    }
    // FdCloser closes the pidfd on every early return; only the hand-over to the escalator
    // releases it.
    FdCloser pidfd{openPidfd(pid)};
    if (pidfd.fd < 0) {
        if (errno == ESRCH) {
            return Status::failure(QStringLiteral("process %1 has already ended").arg(pid), ErrorKind::Gone);
        }
        return Status::failure(QStringLiteral("cannot open process %1: %2").arg(pid).arg(errnoText()));
    }
    // The pidfd now holds whatever process has this pid. Its start time tells whether it is
    // still the one of the snapshot.
    StatLine now;
    if (!readStat(pid, now)) {
        return Status::failure(QStringLiteral("process %1 has already ended").arg(pid), ErrorKind::Gone);
    }
    // The same pid with another start time means the snapshot's process is gone and the pid now
    // names a different one.
    if (now.startTime != process.startTime) {
        qCWarning(lcProcess) << "pid" << pid << "now belongs to another process; not ending it";
        return Status::failure(QStringLiteral("pid %1 was reused").arg(pid), ErrorKind::Reused);
    }
    // A zombie has already ended, so success is returned without a signal.
    if (ended(now.state)) {
        return {};
    }
    const auto uid = readRealUid(pid);
    bool allowed = uid && *uid == m_uid;
    // User scope accepts any non-root process of this uid. Descendants walks from the fresh parent
    // up to m_root for at most MaxAncestry steps and refuses when a step cannot be read.
    if (allowed && m_scope == ProcessScope::User) {
        allowed = *uid != 0;
    } else if (allowed) {
        allowed = false;
        qint64 parent = now.parentPid;
        for (int step = 0; step < MaxAncestry && parent > 0; ++step) {
            if (parent == m_root) {
                allowed = true;
                break;
            }
            StatLine up;
            if (!readStat(parent, up)) {
                break;
            }
            parent = up.parentPid;
        }
    }
    if (!allowed) {
        qCWarning(lcProcess).noquote() << "process" << pid << process.executableName
                                       << "is outside the scope; not ending it";
        return Status::failure(QStringLiteral("process %1 is outside the scope").arg(pid), ErrorKind::OutsideScope);
    }
    // ESRCH means the process ended after the checks, which counts as success.
    if (sendSignal(pidfd.fd, SIGTERM) != 0) {
        if (errno == ESRCH) {
            return {};
        }
        return Status::failure(QStringLiteral("cannot end process %1: %2").arg(pid).arg(errnoText()));
    }
    qCInfo(lcProcess).noquote() << "ending process" << pid << process.executableName;
    // The escalator thread starts with the first signalled process and lives as long as the table;
    // its destructor kills whatever is still pending.
    if (!m_escalator) {
        m_escalator = std::make_unique<Escalator>();
    }
    // release() hands the pidfd to the escalator, which closes it once the process has ended or
    // been killed.
    m_escalator->watch(pidfd.release(), pid);
    return {};
}

void LinuxProcessTable::trimWorkingSet()
{
    ::malloc_trim(0);
}

} // namespace tavolin
