#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

namespace tavolin {

enum class WindowMode { Normal, Maximised, Hidden };

// Starts outside programs detached; outcomes are logged, never waited for.
class Shell
{
public:
    virtual ~Shell() = default;
    // Starts `program` with `arguments` (a program name is looked up on PATH).
    virtual Status start(const QString &program, const QStringList &arguments = {}, const QString &workingFolder = {},
        WindowMode mode = WindowMode::Normal) = 0;
    // Runs a command line from the platform file: split like a shell splits words (no shell is
    // involved), with %1, %2 ... replaced by `arguments` as whole words. An empty command is
    // logged as not configured.
    virtual Status runCommand(const QString &commandLine, const QStringList &arguments = {},
        const QString &workingFolder = {}, WindowMode mode = WindowMode::Hidden) = 0;
    // A Windows command with no meaning here; logged as skipped.
    virtual void skip(const QString &commandLine) = 0;
};

// Splits a command line into words and fills in %1..%9 (each argument stays one word).
QStringList expandCommandLine(const QString &commandLine, const QStringList &arguments);

} // namespace tavolin
