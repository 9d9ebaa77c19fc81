// A hundred one-hour paid sessions, one after the other, on one terminal installed as an
// operator installs it (tests/support/CustomerVisits): a coin, a link, a print, a save, a
// recovery, a program and the session end, the hour in ticks of the terminal's fake clock that
// this program runs. After each session it reads its own resident memory, open descriptors and
// threads, and prints them after sessions 1, 10, 50 and 100, the growth per session from the
// 10th to the last, and the wall time per session.
//
// It needs a display with a window manager: bench/customer_sessions.py gives it its own Xvfb
// and openbox.
//   bench_customer_sessions [--sessions 100] [--tick-seconds 10]

#include "support/CustomerVisits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tavolin::test;

namespace {

struct Sample
{
    qint64 residentKib = 0;
    // What malloc has handed out and not had back: beside the resident memory, it tells a
    // growing heap from pages the allocator keeps.
    qint64 heapKib = 0;
    // The resident memory's parts: anonymous (the heap, stacks), file pages, shared memory (the
    // X server's images).
    qint64 anonKib = 0;
    qint64 fileKib = 0;
    qint64 shmemKib = 0;
    qsizetype descriptors = 0;
    qsizetype threads = 0;
    qint64 msecs = 0;
};

Sample measure()
{
    Sample sample;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        sample.residentKib = fields.value(1).toLongLong() * (::sysconf(_SC_PAGESIZE) / 1024);
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            const qint64 kib = fields.value(1).toLongLong();
            if (fields.first() == "RssAnon:") {
                sample.anonKib = kib;
            } else if (fields.first() == "RssFile:") {
                sample.fileKib = kib;
            } else if (fields.first() == "RssShmem:") {
                sample.shmemKib = kib;
            }
        }
    }
    const struct mallinfo2 heap = ::mallinfo2();
    sample.heapKib = qint64((heap.uordblks + heap.hblkhd) / 1024);
    sample.descriptors =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    sample.threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    return sample;
}

int option(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever the terminal leaves at a default folder stays in a home of the benchmark's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        qunsetenv(name);
    }
    qputenv("TAVOLIN_SOURCE_DIR", TAVOLIN_SOURCE_DIR);
    qputenv("TAVOLIN_BUILD_DIR", TAVOLIN_BUILD_DIR);
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs a display with a window manager: run bench/customer_sessions.py\n");
        return 2;
    }
    const QStringList arguments = QCoreApplication::arguments();
    const int sessions = std::max(1, option(arguments, QStringLiteral("--sessions"), 100));
    const qint64 tickMsecs = 1000LL * option(arguments, QStringLiteral("--tick-seconds"), 10);
    // Only warnings: a line per coin and print would be most of the work.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    CustomerVisits visits(QStringLiteral(CMAKE_COMMAND), QStringLiteral(WINDOW_CLIENT));
    if (const QString failed = visits.start(); !failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return 1;
    }
    const Sample started = measure();
    std::printf("%d sessions of one hour in ticks of %lld s; after start-up: RSS %lld KiB, heap %lld KiB, %lld fds, "
                "%lld threads\n",
        sessions, tickMsecs / 1000, started.residentKib, started.heapKib, qlonglong(started.descriptors),
        qlonglong(started.threads));
    std::fflush(stdout);

    std::vector<Sample> samples;
    QElapsedTimer wall;
    for (int i = 1; i <= sessions; ++i) {
        wall.start();
        if (const QString failed = visits.visit(tickMsecs); !failed.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(failed));
            return 1;
        }
        Sample sample = measure();
        sample.msecs = wall.elapsed();
        samples.push_back(sample);
        std::fprintf(stderr,
            "session %d: %lld ms, RSS %lld KiB (anon %lld, file %lld, shmem %lld), heap %lld KiB, %lld fds, %lld "
            "threads\n",
            i, sample.msecs, sample.residentKib, sample.anonKib, sample.fileKib, sample.shmemKib, sample.heapKib,
            qlonglong(sample.descriptors), qlonglong(sample.threads));
    }

    std::printf("session  RSS KiB  heap KiB  fds  threads  wall ms\n");
    for (int n : {1, 10, 50, 100}) {
        if (n <= sessions) {
            const Sample &s = samples.at(n - 1);
            std::printf("%7d  %7lld  %8lld  %3lld  %7lld  %7lld\n", n, s.residentKib, s.heapKib,
                qlonglong(s.descriptors), qlonglong(s.threads), s.msecs);
        }
    }
    if (sessions > 10) {
        const Sample &from = samples.at(9);
        const Sample &to = samples.back();
        const double span = sessions - 10;
        std::printf("growth per session from 10 to %d: RSS %+.1f KiB (anon %+.1f, file %+.1f, shmem %+.1f), heap "
                    "%+.1f KiB, fds %+.2f, threads %+.2f\n",
            sessions, double(to.residentKib - from.residentKib) / span, double(to.anonKib - from.anonKib) / span,
            double(to.fileKib - from.fileKib) / span, double(to.shmemKib - from.shmemKib) / span,
            double(to.heapKib - from.heapKib) / span, double(to.descriptors - from.descriptors) / span,
            double(to.threads - from.threads) / span);
    }
    std::vector<qint64> times;
    qint64 total = 0;
    for (const Sample &s : samples) {
        times.push_back(s.msecs);
        total += s.msecs;
    }
    std::sort(times.begin(), times.end());
    std::printf("wall time per session: mean %lld ms, median %lld ms, max %lld ms\n", total / qint64(times.size()),
        times.at(times.size() / 2), times.back());
    return 0;
}
