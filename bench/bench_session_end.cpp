// Ending a session: 20 programs of the customer ended and 200 files of the documents folder
// deleted, on a started terminal. The programs are children this benchmark starts; the
// terminal's process scope (its own descendants) leaves it nothing else to end.
#include "bench/support/QuietTerminal.h"
#include "bench/support/WidgetsBenchmarkMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavolin;
using namespace tavolin::bench;

namespace {

constexpr int Programs = 20;
constexpr int Files = 200;

pid_t startSleeper()
{
    char program[] = "/bin/sleep";
    char seconds[] = "600";
    char *argv[] = {program, seconds, nullptr};
    pid_t pid = 0;
    return ::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// Waits a bounded time for each child to end; a child still running is ended here, by its pid.
// Returns how many had ended by the session end. The bound is on the monotonic clock and
// generous: on a busy machine an ended child may be scheduled to die a good while later.
int reap(const std::vector<pid_t> &children)
{
    int ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (pid_t pid : children) {
        if (pid <= 0) {
            continue; // never started: nothing of ours to wait for
        }
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done == pid) {
            ++ended;
        } else if (done == 0) {
            // Still our unreaped child, so the pid cannot belong to anyone else yet.
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    return ended;
}

void fillFolder(const QString &folder)
{
    for (int i = 0; i < Files; ++i) {
        // A few subfolders, as a customer's downloads and saved pages make them.
        const QString sub = i % 4 == 0 ? QStringLiteral("/sub%1").arg(i % 10) : QString();
        QDir().mkpath(folder + sub);
        writeFile(folder + sub + QStringLiteral("/file%1.txt").arg(i), QByteArray(2048, 'x'));
    }
}

void BM_TancaSesio(benchmark::State &state)
{
    QuietTerminal kiosk;
    if (!kiosk.bar) {
        state.SkipWithError("the terminal did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        fillFolder(kiosk.documents());
        std::vector<pid_t> children;
        for (int i = 0; i < Programs; ++i) {
            children.push_back(startSleeper());
        }
        if (std::count(children.begin(), children.end(), pid_t(-1)) > 0) {
            reap(children);
            state.SkipWithError("cannot start the customer's programs");
            return;
        }
        kiosk.bar->setRemainingTime(3'600'000);
        state.ResumeTiming();

        kiosk.bar->TancaSesio();

        state.PauseTiming();
        const int ended = reap(children);
        const bool emptied = QDir(kiosk.documents()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        state.ResumeTiming();
        if (ended != Programs || !emptied) {
            state.SkipWithError("the session end left programs or files behind");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_TancaSesio)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv)
{
    return tavolin::bench::runWidgetsBenchmarks(argc, argv);
}
