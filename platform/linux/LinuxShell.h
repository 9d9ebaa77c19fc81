#pragma once

#include "platform/Shell.h"

namespace tavolin {

// Starts programs detached through QProcess: no shell is involved, the arguments reach the
// program as separate words. Window modes have no portable meaning for an X client started
// here; they are passed on as a hint in the log only.
class LinuxShell final : public Shell
{
public:
    Status start(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {},
        WindowMode mode = WindowMode::Normal) override;
    Status runCommand(const QString &commandLine, const QStringList &arguments = {}, const QString &workingFolder = {},
        WindowMode mode = WindowMode::Hidden) override;
    void skip(const QString &commandLine) override;
};

} // namespace tavolin
