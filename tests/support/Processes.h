#pragma once

// Processes a test starts itself, ended and reaped by the pid it recorded.

#include "support/WaitFor.h"

#include <QFile>

#include <signal.h>
#include <sys/wait.h>

namespace tavolin::test {

// True once `pid` has ended (reaped, or a zombie, which is reaped here).
inline bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size()) {
        return true;
    }
    const char state = text.at(close + 2);
    if (state == 'Z' || state == 'X') {
        ::waitpid(pid, nullptr, WNOHANG);
        return true;
    }
    return false;
}

// Ends a process the test started, by its pid, and reaps it when it is the test's child.
inline void endProcess(qint64 pid)
{
    if (pid > 0 && !processGone(pid_t(pid))) {
        ::kill(pid_t(pid), SIGKILL);
        (void)waitUntil(
            [pid]() {
                return processGone(pid_t(pid));
            },
            ProcessWaitMsecs);
    }
}

} // namespace tavolin::test
