#include "platform/linux/LinuxShell.h"

#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcShell, "tavolin.shell")

namespace tavolin {

namespace {

const char *modeName(WindowMode mode)
{
    switch (mode) {
    case WindowMode::Normal:
        return "normal";
    case WindowMode::Maximised:
        return "maximised";
    case WindowMode::Hidden:
        return "hidden";
    }
    return "normal";
}

} // namespace

// Arguments are not logged: they may hold a customer's address or a share's credentials.
Status LinuxShell::start(
    const QString &program, const QStringList &arguments, const QString &workingFolder, WindowMode mode)
{
    if (program.isEmpty()) {
        qCWarning(lcShell) << "nothing to start: no program named";
        return Status::failure(QStringLiteral("no program named"));
    }
    if (mode != WindowMode::Normal) {
        qCDebug(lcShell) << "window mode" << modeName(mode) << "for" << program << "is a hint only here";
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingFolder, &pid)) {
        qCWarning(lcShell) << "could not start" << program << "in"
                           << (workingFolder.isEmpty() ? QStringLiteral(".") : workingFolder);
        return Status::failure(QStringLiteral("could not start %1").arg(program));
    }
    qCInfo(lcShell) << "started" << program << "with" << arguments.size() << "arguments, pid" << pid;
    started(pid);
    return {};
}

Status LinuxShell::runCommand(
    const QString &commandLine, const QStringList &arguments, const QString &workingFolder, WindowMode mode)
{
    QStringList words = expandCommandLine(commandLine, arguments);
    if (words.isEmpty()) {
        qCInfo(lcShell) << "command not configured; nothing run";
        return Status::failure(QStringLiteral("command not configured"));
    }
    const QString program = words.takeFirst();
    return start(program, words, workingFolder, mode);
}

void LinuxShell::skip(const QString &commandLine)
{
    // These lines are fixed by the program itself (copies, attributes, registrations), never
    // customer input, so the whole line goes to the log.
    qCInfo(lcShell).noquote() << "skipped, no meaning on this system:" << commandLine;
}

} // namespace tavolin
