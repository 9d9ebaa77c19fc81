// Removing a browser profile of 5,000 files (about a day of Chromium: a disk cache, a code cache,
// service-worker caches, databases) at the session end, beside `rm -rf` of the same tree in the
// same run. Each iteration builds the tree afresh, and flushes it to disk, outside the timing.
//
// The session end (and the next customer) waits for removeAll() only: it sets the profile aside
// and returns; the tree is then deleted in the background. "background ms" is that deletion, from
// removeAll()'s return until the removal folder is gone, outside the timing.
#include "platform/CustomerTraces.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavolin;

namespace {

constexpr int Files = 5000;

struct Part
{
    const char *folder;
    int folders; // subfolders the files are spread over (0: the folder itself)
    int files;
};

// 3000 + 1000 + 800 + 200 = 5000 files.
constexpr Part Parts[] = {
    {"Default/Cache/Cache_Data", 0, 3000},
    {"Default/Code Cache/js", 0, 1000},
    {"Default/Service Worker/CacheStorage", 10, 800},
    {"Default/IndexedDB", 20, 200},
};

bool writeFile(const QByteArray &path, const QByteArray &contents)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, contents.constData(), contents.size()) == contents.size();
    return ::close(fd) == 0 && ok;
}

// A profile tree of `Files` files of 1 KiB under `profile`.
bool buildProfile(const QString &profile)
{
    const QByteArray contents(1024, 'c');
    int made = 0;
    for (const Part &part : Parts) {
        const int folders = part.folders == 0 ? 1 : part.folders;
        for (int f = 0; f < folders; ++f) {
            QString folder = profile + QLatin1Char('/') + QLatin1String(part.folder);
            if (part.folders > 0) {
                folder += QStringLiteral("/%1/cache").arg(f, 8, 16, QLatin1Char('0'));
            }
            if (!QDir().mkpath(folder)) {
                return false;
            }
            const QByteArray base = QFile::encodeName(folder) + '/';
            for (int i = 0; i < part.files / folders; ++i) {
                if (!writeFile(base + QByteArray::number(i, 16).rightJustified(6, '0') + "_0", contents)) {
                    return false;
                }
                ++made;
            }
        }
    }
    if (made != Files) {
        return false;
    }
    // A day's profile has long been on disk: its writing is not charged to the removal.
    const int fd = ::open(QFile::encodeName(profile).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return synced;
}

void profileRemoval(benchmark::State &state)
{
    QTemporaryDir tree;
    const QString root = tree.filePath(QStringLiteral("profiles"));
    BrowserProfiles profiles(root);
    double backgroundMsecs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        profiles.beginSession();
        const QString profile = profiles.current();
        if (profile.isEmpty() || !buildProfile(profile)) {
            state.SkipWithError("cannot build the profile tree");
            break;
        }
        state.ResumeTiming();
        const WipeTally tally = profiles.removeAll();
        benchmark::DoNotOptimize(tally);
        state.PauseTiming();
        QElapsedTimer background;
        background.start();
        const bool deleted = profiles.removals().waitUntilDone(600'000);
        backgroundMsecs += double(background.nsecsElapsed()) / 1e6;
        if (tally.failed != 0 || QFile::exists(profile) || !deleted || QFile::exists(profiles.removals().folder())) {
            state.SkipWithError("the profile was not removed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["files"] = Files;
    state.counters["background ms"] = benchmark::Counter(backgroundMsecs, benchmark::Counter::kAvgIterations);
}

// The same deletion done in the foreground, as the session end did before it set profiles aside.
void foregroundWipe(benchmark::State &state)
{
    QTemporaryDir tree;
    const QString profile = tree.filePath(QStringLiteral("session-wipe"));
    for (auto _ : state) {
        state.PauseTiming();
        if (!buildProfile(profile)) {
            state.SkipWithError("cannot build the profile tree");
            break;
        }
        state.ResumeTiming();
        const FolderWipeCounts counts = wipeFolder(profile, WipeMode::ContentsAndFolder);
        state.PauseTiming();
        if (counts.failed != 0 || QFile::exists(profile)) {
            state.SkipWithError("the wipe failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["files"] = Files;
}

// `rm -rf` started and waited for, as a shell would.
void rmRf(benchmark::State &state)
{
    QTemporaryDir tree;
    const QString profile = tree.filePath(QStringLiteral("session-rm"));
    for (auto _ : state) {
        state.PauseTiming();
        if (!buildProfile(profile)) {
            state.SkipWithError("cannot build the profile tree");
            break;
        }
        QByteArray path = QFile::encodeName(profile);
        char program[] = "/bin/rm";
        char flags[] = "-rf";
        char *argv[] = {program, flags, path.data(), nullptr};
        state.ResumeTiming();
        pid_t pid = 0;
        int status = -1;
        if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) {
            ::waitpid(pid, &status, 0);
        }
        state.PauseTiming();
        if (status != 0 || QFile::exists(profile)) {
            state.SkipWithError("rm -rf failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["files"] = Files;
}

} // namespace

BENCHMARK(profileRemoval)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(foregroundWipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(rmRf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);

BENCHMARK_MAIN();
