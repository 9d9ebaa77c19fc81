/*
 * Burns a staged folder to a CD drive or an image file through libisoburn's xorriso API, one job
 * at a time on a worker thread. The owner thread calls checkTarget() or startBurn(), and launch()
 * starts a thread running run(). run() holds the process-wide library mutex, opens an
 * XorrisoSession and inspects the target. For a burn it then maps the staging folder, measures the
 * image, emits readyToWrite and blocks in waitForAnswer() until proceed() or cancel(). Progress
 * lines from the session's watcher thread become queued progress signals, and each job's outcome
 * reaches the owner thread through jobEnded(), which joins the worker and may launch a burn that
 * was asked for during a check.
 */
#include "platform/linux/LibisoburnCdBurner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <libisoburn/xorriso.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCdBurner, "tavolin.cdburner")

namespace tavolin {

namespace {

// Size words ending in "s" are block counts, and multiplying by this gives bytes, e.g. "25824s" is
// 25824 * 2048 = 52,887,552 bytes.
constexpr qint64 BlockBytes = 2048;
// A target starting with this prefix names a path written through the file system rather than an
// optical drive; run() strips it to reach the path and puts it back in front of the .part file.
const QByteArray StdioPrefix = QByteArrayLiteral("stdio:");

// libburn and libisofs keep process-wide state: one session at a time.
std::mutex &libraryMutex()
{
    // A function-local static is built on first use, so the mutex exists before any worker locks
    // it, whatever order globals start in.
    static std::mutex mutex;
    return mutex;
}

// Threads other than the caller's whose name is `name`.
int threadsNamed(const QByteArray &name)
{
    // The directory names under /proc/self/task are this process's thread ids; the calling thread
    // is skipped because it carries the same name as the threads being waited for.
    const QString self = QString::number(::gettid());
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self) {
            continue;
        }
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // A comm file holds the name plus a newline, which trimmed() drops so it compares equal. A
        // thread that ends between the listing and the read fails to open and is not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) {
            ++count;
        }
    }
    return count;
}

// "25824s" -> 25824 blocks; -1 when unreadable.
qint64 blocks(const QByteArray &word)
{
    // A word without the unit, including the empty word value(0) gives for a line the sieve never
    // caught, reads as unreadable.
    if (!word.endsWith('s')) {
        return -1;
    }
    bool ok = false;
    // chopped(1) drops the "s"; a rest that is not wholly a number, such as "12x", leaves ok
    // false.
    const qint64 n = word.chopped(1).toLongLong(&ok);
    return ok ? n : -1;
}

// A libburn write that fails returns from -commit while libburn's own threads are still
// winding down; shutting the libraries down under them crashes the process, and a drive they
// still hold refuses every later write. Threads inherit the name of the thread that starts
// them, so the session names its thread and waits, at its end, until no other thread of that
// name is left. If they never end, the libraries are left running and no later job may start.
constexpr int LibraryThreadsEndMsecs = 300'000;
// Set only by close() when its wait runs out and never cleared, so every later XorrisoSession
// refuses to start the libraries for the rest of the process.
std::atomic<bool> librariesStuck{false};

// One xorriso object with its message watcher, from library start to global shutdown.
// Commands run through the interpreter, and the problem status is reset before and judged
// after each one, so a tolerated problem of one command never fails the next.
class XorrisoSession
{
public:
    using LineHandler = std::function<void(const QByteArray &line)>;

    // The calling thread is named before the libraries start, so the threads libburn starts
    // inherit the name that close() waits on. On any failure m_xorriso stays null and a reason
    // goes into m_problems, so isOpen() is false, run() fails every command and fail() reports the
    // reason.
    explicit XorrisoSession(LineHandler onLine)
        : m_onLine(std::move(onLine))
    {
        // Shared by every session, so each gets its own number; keeping it below 100000 holds
        // "tvcdburn-" plus the number within the 15 characters a Linux thread name can carry.
        static std::atomic<unsigned> sessions{0};
        m_threadName = QByteArrayLiteral("tvcdburn-") + QByteArray::number(++sessions % 100000);
        ::pthread_setname_np(::pthread_self(), m_threadName.constData());
        if (librariesStuck) {
            m_problems.append(QStringLiteral("an earlier burn never ended; the recorder cannot be used until restart"));
            return;
        }
        // The kiosk handles its own signals; libburn's handler would take over the process's.
        Xorriso__preset_signal_behavior(0, 0);
        // Xorriso_new takes a non-const char pointer, so the program name is held in a writable
        // array.
        char name[] = "tavolin";
        if (Xorriso_new(&m_xorriso, name, 0) <= 0) {
            m_xorriso = nullptr;
            m_problems.append(QStringLiteral("the xorriso object could not be created"));
            return;
        }
        if (Xorriso_startup_libraries(m_xorriso, 0) <= 0) {
            m_problems.append(QStringLiteral("libisoburn could not start its libraries"));
            Xorriso_destroy(&m_xorriso, 1);
            m_xorriso = nullptr;
            return;
        }
        // Installs the sieve filters whose caught result lines sieved() later reads by name, e.g.
        // "Media space  :" after -tell_media_space.
        Xorriso_sieve_big(m_xorriso, 0);
        // Info messages go to onInfo on the watcher's own thread. If the watcher cannot start,
        // close() skips stopping it and no progress or problem lines are collected.
        m_watching =
            Xorriso_start_msg_watcher(m_xorriso, &XorrisoSession::onResult, this, &XorrisoSession::onInfo, this, 0) > 0;
    }

    // Shuts the libraries down unless fail() or an explicit close() already did; close() on a
    // closed session returns at once.
    ~XorrisoSession() { close(); }
    XorrisoSession(const XorrisoSession &) = delete;
    XorrisoSession &operator=(const XorrisoSession &) = delete;

    bool isOpen() const { return m_xorriso != nullptr; }

    // Stops the watcher (which delivers what is still queued) and shuts the libraries down.
    void close()
    {
        // Also true after a stuck wait abandoned the object, so a second call does nothing.
        if (!m_xorriso) {
            return;
        }
        if (m_watching) {
            // Stopping the watcher flushes the queued messages into m_problems, which is why
            // problems() is complete only after this.
            Xorriso_stop_msg_watcher(m_xorriso, 1);
            m_watching = false;
        }
        QElapsedTimer waited;
        waited.start();
        // Polled every 20 ms. Only the calling thread is excluded from the count, so the wait
        // relies on close() running on the thread the constructor named.
        while (threadsNamed(m_threadName) > 0) {
            // Past the limit the object is dropped without Xorriso_destroy, leaving the libraries
            // up under the running threads, and librariesStuck bars every later session.
            if (waited.elapsed() > LibraryThreadsEndMsecs) {
                qCCritical(lcCdBurner) << "libburn's threads did not end; the CD recorder stays unusable";
                librariesStuck = true;
                m_xorriso = nullptr;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Xorriso_destroy(&m_xorriso, 1);
        m_xorriso = nullptr;
    }

    // Runs one command list and tells whether it succeeded. argv[0] is a program name and index 1
    // starts the interpreter at the first real word. The QByteArrays in storage own the bytes argv
    // points to, so they must outlive the call. Success needs a positive interpreter return and a
    // non-negative verdict from the problem status, which is cleared before and after so each
    // command is judged alone.
    bool run(const QList<QByteArray> &words)
    {
        if (!m_xorriso) {
            return false;
        }
        std::vector<QByteArray> storage{QByteArrayLiteral("tavolin")};
        storage.insert(storage.end(), words.cbegin(), words.cend());
        std::vector<char *> argv;
        for (QByteArray &word : storage) {
            argv.push_back(word.data());
        }
        char none[] = "";
        Xorriso_set_problem_status(m_xorriso, none, 0);
        int index = 1;
        const int ret = Xorriso_interpreter(m_xorriso, int(argv.size()), argv.data(), &index, 0);
        const int advice = Xorriso_eval_problem_status(m_xorriso, ret, 1);
        Xorriso_set_problem_status(m_xorriso, none, 0);
        return ret > 0 && advice >= 0;
    }

    // The words of the last line the sieve caught under `name`, or nothing.
    QList<QByteArray> sieved(const char *name)
    {
        QList<QByteArray> last;
        if (!m_xorriso) {
            return last;
        }
        QByteArray filter(name);
        // The first call passes flag 1 and later ones 0. Each result replaces the previous, and
        // the loop ends when no result is returned or available reaches zero, so only the final
        // caught line is kept.
        for (int flag = 1;; flag = 0) {
            int argc = 0;
            char **argv = nullptr;
            int available = 0;
            if (Xorriso_sieve_get_result(m_xorriso, filter.data(), &argc, &argv, &available, flag) <= 0) {
                break;
            }
            last.clear();
            for (int i = 0; i < argc; ++i) {
                last.append(QByteArray(argv[i]));
            }
            // The words are copied into QByteArrays before the library frees them.
            Xorriso__dispose_words(&argc, &argv);
            if (available <= 0) {
                break;
            }
        }
        return last;
    }

    // Called before a command whose sieved lines will be read, so a line left from an earlier
    // command is not taken for a fresh one.
    void clearSieve()
    {
        if (m_xorriso) {
            Xorriso_sieve_clear_results(m_xorriso, 0);
        }
    }

    // The problem messages seen so far (complete only after close()).
    QString problems() const
    {
        // Locked because onInfo appends on the watcher thread while the worker reads.
        std::lock_guard lock(m_mutex);
        return m_problems.join(QLatin1String(" | "));
    }

private:
    // Result text is accepted and dropped; the worker reads the results it needs through sieved().
    static int onResult(void *, char *) { return 1; }

    // On the watcher's thread: it may not touch the xorriso object.
    static int onInfo(void *handle, char *text)
    {
        auto *self = static_cast<XorrisoSession *>(handle);
        const QByteArray lines(text);
        // One delivery may carry several lines. Each non-empty line goes to the handler first for
        // progress and is kept as a problem only when it carries one of these severities: "xorriso
        // : FAILURE : ..." is kept, an UPDATE line is only passed on.
        for (const QByteArray &line : lines.split('\n')) {
            if (line.isEmpty()) {
                continue;
            }
            if (self->m_onLine) {
                self->m_onLine(line);
            }
            for (const char *severity :
                {" : SORRY : ", " : MISHAP : ", " : FAILURE : ", " : FATAL : ", " : ABORT : "}) {
                if (line.contains(severity)) {
                    std::lock_guard lock(self->m_mutex);
                    self->m_problems.append(QString::fromUtf8(line));
                    break;
                }
            }
        }
        return 1;
    }

    // Null when the session never opened, after close(), and after a stuck close() abandoned the
    // object.
    XorrisO *m_xorriso = nullptr;
    // Also the name libburn's threads inherit, which close() counts.
    QByteArray m_threadName;
    bool m_watching = false;
    LineHandler m_onLine;
    mutable std::mutex m_mutex;
    QStringList m_problems;
};

} // namespace

std::optional<int> writingPercent(const QByteArray &line)
{
    // Latin-1 decoding accepts any byte, so a line in another encoding still reaches the pattern.
    // toInt truncation then clamping gives 0..100, e.g. "100.4%" gives 100.
    static const QRegularExpression writing(QStringLiteral("Writing:\\s+\\d+s\\s+(\\d+(?:\\.\\d+)?)%"));
    const QRegularExpressionMatch match = writing.match(QString::fromLatin1(line));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double percent = match.captured(1).toDouble();
    return std::clamp(int(percent), 0, 100);
}

QByteArray isoVolumeId(const QString &text)
{
    QByteArray id;
    // Text is upper-cased first and every remaining character outside A-Z and 0-9 becomes "_",
    // e.g. "Spring fest!" gives "SPRING_FEST_". Only empty input yields the "CDROM" fallback.
    for (const QChar c : text.toUpper()) {
        // Longer text is cut at 32 characters, not rejected.
        if (id.size() == 32) {
            break;
        }
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            id.append(char(c.unicode()));
        } else {
            id.append('_');
        }
    }
    return id.isEmpty() ? QByteArrayLiteral("CDROM") : id;
}

LibisoburnCdBurner::LibisoburnCdBurner(Settings settings, QObject *parent)
    : CdBurner(parent)
    , m_settings(std::move(settings))
{
    // Registered so BurnResult and TargetReport can be carried by queued signal connections.
    qRegisterMetaType<BurnResult>();
    qRegisterMetaType<TargetReport>();
}

LibisoburnCdBurner::~LibisoburnCdBurner()
{
    // Releases a worker waiting in waitForAnswer(), which then ends as cancelled; without it the
    // join below would wait for an answer that never comes.
    cancel();
    if (m_worker.joinable()) {
        if (m_burning) {
            qCInfo(lcCdBurner) << "waiting for the CD burn to end";
        }
        m_worker.join();
    }
}

bool LibisoburnCdBurner::checkTarget()
{
    if (m_burning) {
        return false;
    }
    // A check already running is not doubled; the caller learns its outcome from targetChecked.
    // Only a claimed burn makes this return false.
    if (!m_checking) {
        m_checking = true;
        launch(Job{});
    }
    return true;
}

bool LibisoburnCdBurner::startBurn(const QString &volumeId)
{
    if (m_burning) {
        return false;
    }
    // Set before any job starts, so isBurning() is true while a preceding check still runs. During
    // a check the burn waits in m_pendingBurn and jobEnded() launches it once the check's report
    // is out.
    m_burning = true;
    if (m_checking) {
        m_pendingBurn = isoVolumeId(volumeId);
    } else {
        launch(Job{true, isoVolumeId(volumeId)});
    }
    return true;
}

void LibisoburnCdBurner::proceed()
{
    {
        std::lock_guard lock(m_mutex);
        // Only a waiting worker is answered, so a cancel already given is not overwritten; an
        // answer given with no job running is wiped by the next launch().
        if (m_answer == Answer::Waiting) {
            m_answer = Answer::Proceed;
        }
    }
    m_answered.notify_all();
}

void LibisoburnCdBurner::cancel()
{
    // Dropping the pending burn makes jobEnded() report it cancelled once the check ends instead
    // of launching it.
    m_pendingBurn.reset();
    {
        std::lock_guard lock(m_mutex);
        if (m_answer == Answer::Waiting) {
            m_answer = Answer::Cancel;
        }
    }
    m_answered.notify_all();
}

void LibisoburnCdBurner::launch(const Job &job)
{
    // jobEnded() normally joined the previous worker already, so this join returns at once then.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    {
        std::lock_guard lock(m_mutex);
        // Reset before the thread starts, so no answer from an earlier job carries over; -1 lies
        // outside 0..100, so the new job's first progress value is always posted.
        m_answer = Answer::Waiting;
    }
    m_lastPercent = -1;
    m_worker = std::thread([this, job]() {
        run(job);
    });
}

void LibisoburnCdBurner::jobEnded(bool burn, const TargetReport &report, const BurnResult &result)
{
    // Reached through a queued call that run() posts as its last act, so the join waits at most
    // for the worker to return.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // A check emits its report and then either launches the burn that waited for it or, when
    // cancel() dropped that burn, reports it cancelled. A burn job's report is not emitted; only
    // its result is.
    if (!burn) {
        m_checking = false;
        Q_EMIT targetChecked(report);
        if (m_pendingBurn) {
            const QByteArray volumeId = *m_pendingBurn;
            m_pendingBurn.reset();
            launch(Job{true, volumeId});
        } else if (m_burning) {
            // Cancelled while it waited for the check.
            m_burning = false;
            Q_EMIT finished(BurnResult{BurnOutcome::Cancelled, QStringLiteral("cancelled before it began"), 0});
        }
        return;
    }
    m_burning = false;
    Q_EMIT finished(result);
}

bool LibisoburnCdBurner::waitForAnswer()
{
    std::unique_lock lock(m_mutex);
    // The predicate covers spurious wakeups and an answer given before the wait began.
    m_answered.wait(lock, [this]() {
        return m_answer != Answer::Waiting;
    });
    return m_answer == Answer::Proceed;
}

void LibisoburnCdBurner::postProgress(int percent)
{
    // Called from the watcher thread and the worker; exchange drops repeats, so a run of "31.8%"
    // lines posts progress once.
    if (m_lastPercent.exchange(percent) == percent) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, percent]() {
            Q_EMIT progress(percent);
        },
        Qt::QueuedConnection);
}

void LibisoburnCdBurner::run(const Job &job)
{
    TargetReport report;
    BurnResult result;
    // Captures report and result by value when called, so what jobEnded() sees is fixed at that
    // moment; a check that fails halfway still carries the address and presence found so far.
    const auto finish = [&]() {
        QMetaObject::invokeMethod(
            this,
            [this, burn = job.burn, report, result]() {
                jobEnded(burn, report, result);
            },
            Qt::QueuedConnection);
    };

    // Held for the whole job, including the wait for an answer, so jobs of every burner take
    // turns.
    std::lock_guard turn(libraryMutex());
    // Runs on the watcher thread and only parses and posts progress.
    XorrisoSession session([this](const QByteArray &line) {
        if (const auto percent = writingPercent(line)) {
            postProgress(*percent);
        }
    });
    QString imageFile;
    // Closes the session before reading problems, so the watcher's queued messages are in. It
    // removes a half-written .part file and copies the reason into both report and result, so a
    // check and a burn each carry it.
    const auto fail = [&](BurnOutcome outcome, const QString &why) {
        session.close();
        if (!imageFile.isEmpty()) {
            QFile::remove(imageFile + QStringLiteral(".part"));
        }
        result.outcome = outcome;
        result.detail = why;
        const QString problems = session.problems();
        if (!problems.isEmpty()) {
            result.detail += QStringLiteral(": ") + problems;
        }
        report.detail = result.detail;
        qCWarning(lcCdBurner).noquote() << (job.burn ? "burn:" : "target check:") << result.detail;
        finish();
    };

    // -abort_on FAILURE stops a command at FAILURE-level problems, and -report_about UPDATE lets
    // the Writing: progress lines through to onInfo.
    if (!session.isOpen() ||
        !session.run(
            {"-abort_on", "FAILURE", "-report_about", "UPDATE", "-local_charset", "UTF-8", "-charset", "UTF-8"})) {
        fail(BurnOutcome::NoTarget, QStringLiteral("libisoburn could not be started"));
        return;
    }

    // The target: the configured one, or the first drive of a scan.
    QByteArray address = QFile::encodeName(m_settings.target.trimmed());
    const QFileInfo stdioTarget(QFile::decodeName(address.mid(StdioPrefix.size())));
    // An existing path that is not a regular file is written as it is, with no .part and no
    // rename; imageFile stays empty, so from here on it is treated like a drive.
    if (address.startsWith(StdioPrefix) && stdioTarget.exists() && !stdioTarget.isFile()) {
        // A device written through the file system (a disk, /dev/null) takes the image as it is.
    } else if (address.startsWith(StdioPrefix)) {
        // A regular file or a path not yet existing is written as a .part file: its folder is
        // created, a stale .part removed and libburn pointed at the .part path.
        imageFile = stdioTarget.filePath();
        // Always a fresh file: libburn fails an existing one only when it comes to write.
        const QString part = imageFile + QStringLiteral(".part");
        QDir().mkpath(QFileInfo(imageFile).absolutePath());
        QFile::remove(part);
        address = StdioPrefix + QFile::encodeName(part);
    } else if (address.isEmpty()) {
        // With no configured target the address comes from lines the scan left in the sieve; the
        // second filter is tried only when the first caught nothing.
        session.clearSieve();
        session.run({"-devices"});
        QList<QByteArray> drive = session.sieved("?  -dev");
        if (drive.isEmpty()) {
            drive = session.sieved("??  -dev");
        }
        if (drive.isEmpty()) {
            fail(BurnOutcome::NoTarget, QStringLiteral("no drive found"));
            return;
        }
        address = drive.first();
    }
    // Set before -outdev, so a target that cannot be used still shows in the report.
    report.address = QFile::decodeName(address);

    session.clearSieve();
    if (!session.run({"-outdev", address})) {
        fail(BurnOutcome::NoTarget, QStringLiteral("the target %1 cannot be used").arg(report.address));
        return;
    }
    // Presence holds once -outdev succeeds, even if the medium then proves unusable.
    report.present = true;
    // value(0) is empty when no status line was caught, which reads as not blank.
    const QByteArray status = session.sieved("Media status :").value(0);
    report.blankMedium = status.contains("is blank");
    if (!session.run({"-tell_media_space"})) {
        fail(BurnOutcome::NoWritableMedium, QStringLiteral("the medium's free space cannot be read"));
        return;
    }
    // An unreadable size counts as 0 free bytes, while "25824s" gives 52,887,552. For an image
    // file a positive imageCapacityBytes caps the figure.
    report.freeBytes = std::max<qint64>(0, blocks(session.sieved("Media space  :").value(0))) * BlockBytes;
    if (!imageFile.isEmpty() && m_settings.imageCapacityBytes > 0) {
        report.freeBytes = std::min(report.freeBytes, m_settings.imageCapacityBytes);
    }
    // Checked after the space read, so a non-blank medium still reports its free space.
    if (!report.blankMedium) {
        fail(BurnOutcome::NoWritableMedium,
            QStringLiteral("the medium in %1 is not blank (%2)").arg(report.address, QString::fromUtf8(status)));
        return;
    }
    // A check ends here with the report filled and the result left default.
    if (!job.burn) {
        session.close();
        finish();
        return;
    }

    // cleanPath drops a trailing slash and doubled separators before the folder is mapped onto the
    // image root.
    const QByteArray staging = QFile::encodeName(QDir::cleanPath(m_settings.stagingFolder));
    session.clearSieve();
    // -print_size puts the image size in blocks into the sieve. Unreadable staged files are
    // reported as Cancelled rather than as a target problem.
    if (!QFileInfo(m_settings.stagingFolder).isDir() ||
        !session.run({"-joliet", "on", "-rockridge", "on", "-volid", job.volumeId, "-map", staging, "/"}) ||
        !session.run({"-print_size"})) {
        fail(BurnOutcome::Cancelled, QStringLiteral("the staged files cannot be read"));
        return;
    }
    const qint64 imageBlocks = blocks(session.sieved("Image size   :").value(0));
    result.imageBytes = std::max<qint64>(0, imageBlocks) * BlockBytes;
    // A missing size fails like an oversized one. E.g. 400,000 blocks is 819,200,000 bytes, which
    // fails against 359,847 free blocks (736,966,656 bytes).
    if (imageBlocks < 0 || result.imageBytes > report.freeBytes) {
        fail(BurnOutcome::TooBig,
            QStringLiteral("the image takes %1 bytes and the medium holds %2")
                .arg(result.imageBytes)
                .arg(report.freeBytes));
        return;
    }

    // Emitted on the owner thread; the worker then blocks with the library mutex held until
    // proceed() or cancel().
    QMetaObject::invokeMethod(
        this,
        [this, bytes = result.imageBytes]() {
            Q_EMIT readyToWrite(bytes);
        },
        Qt::QueuedConnection);
    if (!waitForAnswer()) {
        fail(BurnOutcome::Cancelled, QStringLiteral("cancelled before writing"));
        return;
    }

    // A disc comes out of the drive when it is done; an image file has nothing to eject.
    const bool written = imageFile.isEmpty() ? session.run({"-commit_eject", "all"}) : session.run({"-commit"});
    if (!written) {
        fail(BurnOutcome::Failed, QStringLiteral("writing to %1 failed").arg(report.address));
        return;
    }
    // Closed before the .part is renamed, so the libraries are shut down by the time the image is
    // put in place; fail() below closes it again, which does nothing.
    session.close();
    if (!imageFile.isEmpty()) {
        const QByteArray from = QFile::encodeName(imageFile + QStringLiteral(".part"));
        const QByteArray to = QFile::encodeName(imageFile);
        if (std::rename(from.constData(), to.constData()) != 0) {
            // errno is saved at once, before building the message can change it.
            const int error = errno;
            fail(BurnOutcome::Failed,
                QStringLiteral("the image could not be put in place: %1")
                    .arg(QString::fromLocal8Bit(std::strerror(error))));
            return;
        }
    }
    // Posts 100 even when the last progress line showed less; if 100 was already posted this does
    // nothing.
    postProgress(100);
    result.outcome = BurnOutcome::Written;
    qCInfo(lcCdBurner).noquote() << "burned" << result.imageBytes << "bytes to" << report.address;
    finish();
}

} // namespace tavolin
