#include "platform/ProcessTable.h"

#include "common/ProgramNames.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace tavolin {

QString ProcessTable::normalisedName(const QString &name)
{
    return programnames::normalised(name);
}

bool ProcessTable::sameProgram(const QString &a, const QString &b)
{
    return programnames::same(a, b);
}

bool ProcessTable::isProgram(const ProcessInfo &process, const QString &listed)
{
    const QString &name = process.programName.isEmpty() ? process.executableName : process.programName;
    return programnames::names(name, process.nameCut, listed);
}

bool ProcessTable::waitUntilEnded(const QList<ProcessInfo> &processes, int timeoutMsecs)
{
    constexpr int PollMsecs = 10;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        bool running = false;
        for (const ProcessInfo &now : snapshot()) {
            running = std::any_of(processes.cbegin(), processes.cend(), [&](const ProcessInfo &p) {
                return p.pid == now.pid && p.startTime == now.startTime;
            });
            if (running) {
                break;
            }
        }
        if (!running) {
            return true;
        }
        if (elapsed.elapsed() >= timeoutMsecs) {
            return false;
        }
        QThread::msleep(PollMsecs);
    }
}

} // namespace tavolin
