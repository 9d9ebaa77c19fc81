#include "platform/DeferredRemoval.h"

#include "platform/linux/Posix.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUuid>

#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

Q_LOGGING_CATEGORY(lcRemoval, "tavolin.folders")

namespace tavolin {

namespace {

using posix::UniqueFd;

struct Job
{
    QStringList entries;
    RemovalBin::Report report;
};

// The work of one removal folder. Never freed: its thread is detached and may still be deleting
// when the objects that handed it work are gone; whatever an ended process leaves is found again
// by leftovers().
class Worker
{
public:
    explicit Worker(QString folder)
        : m_folder(std::move(folder))
    { }

    void add(Job job)
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_running) {
            m_running = true;
            std::thread([this] {
                run();
            }).detach();
        }
    }

    bool waitUntilDone(int msecs)
    {
        std::unique_lock lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(msecs), [this] {
            return !m_running;
        });
    }

private:
    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                if (m_jobs.empty()) {
                    // An empty removal folder goes too; a rename into it meanwhile makes this
                    // fail, and setAside() makes the folder again if it went first.
                    ::rmdir(QFile::encodeName(m_folder).constData());
                    m_running = false;
                    m_idle.notify_all();
                    return;
                }
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            FolderWipeCounts counts;
            for (const QString &entry : job.entries) {
                const FolderWipeCounts one = removeEntry(entry);
                counts.removed += one.removed;
                counts.failed += one.failed;
            }
            if (job.report) {
                job.report(counts);
            }
        }
    }

    FolderWipeCounts removeEntry(const QString &entry) const
    {
        FolderWipeCounts counts;
        const QByteArray path = QFile::encodeName(entry);
        const UniqueFd folder(posix::retryOnEintr([&] {
            return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
        if (!folder) {
            if (errno == ENOENT) {
                return counts; // another process removed it
            }
            if (errno == ENOTDIR || errno == ELOOP) {
                // A file or a link: it goes as it is.
                if (::unlink(path.constData()) == 0) {
                    ++counts.removed;
                } else if (errno != ENOENT) {
                    ++counts.failed;
                    qCWarning(lcRemoval).noquote() << "cannot remove" << entry << "-" << posix::errnoText();
                }
                return counts;
            }
            // A folder without read access is opened up by the wipe itself.
        } else if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
            return counts; // another process is deleting it
        }
        return wipeFolder(entry, WipeMode::ContentsAndFolder);
    }

    const QString m_folder;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_running = false;
};

Worker &workerOf(const QString &folder)
{
    static std::mutex mutex;
    static auto *workers = new std::map<QString, Worker *>();
    const std::lock_guard lock(mutex);
    Worker *&worker = (*workers)[folder];
    if (!worker) {
        worker = new Worker(folder);
    }
    return *worker;
}

bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

} // namespace

RemovalBin::RemovalBin(QString folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{ }

QString RemovalBin::setAside(const QString &path) const
{
    const QByteArray source = QFile::encodeName(path);
    const QString aside = m_folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray target = QFile::encodeName(aside);
    const QByteArray folder = QFile::encodeName(m_folder);
    // The worker removes the folder when it has emptied it; it is made again as often as that
    // races with this rename.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (renameNoReplace(source, target)) {
            return aside;
        }
        if (errno != ENOENT || (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)) {
            break;
        }
    }
    if (errno != ENOENT || ::access(source.constData(), F_OK) == 0) {
        qCWarning(lcRemoval).noquote() << "cannot set aside" << path << "-" << posix::errnoText();
    }
    return {};
}

bool RemovalBin::putBack(const QString &aside, const QString &path) const
{
    if (renameNoReplace(QFile::encodeName(aside), QFile::encodeName(path))) {
        return true;
    }
    qCWarning(lcRemoval).noquote() << "cannot put back" << path << "-" << posix::errnoText();
    return false;
}

QStringList RemovalBin::leftovers() const
{
    QStringList paths;
    const QStringList names =
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        paths.append(m_folder + QLatin1Char('/') + name);
    }
    return paths;
}

void RemovalBin::removeInBackground(const QStringList &entries, Report report) const
{
    for (const QString &entry : entries) {
        // Only what lies directly in the removal folder is ever handed to the worker.
        if (QDir::cleanPath(entry + QStringLiteral("/..")) != m_folder) {
            qCWarning(lcRemoval).noquote() << "not in" << m_folder << "- kept:" << entry;
            return;
        }
    }
    workerOf(m_folder).add({entries, std::move(report)});
}

bool RemovalBin::waitUntilDone(int msecs) const
{
    return workerOf(m_folder).waitUntilDone(msecs);
}

} // namespace tavolin
