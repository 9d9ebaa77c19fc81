#pragma once

#include "common/Result.h"

#include <QHash>
#include <QSet>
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

    // While one lives, what this shell starts is the kiosk's own helper (the restart and share
    // commands, the updater): the process watch never ends it, nor what it starts.
    class OwnStart
    {
    public:
        explicit OwnStart(Shell &shell)
            : m_shell(shell)
        {
            ++m_shell.m_ownStarts;
        }
        ~OwnStart() { --m_shell.m_ownStarts; }
        OwnStart(const OwnStart &) = delete;
        OwnStart &operator=(const OwnStart &) = delete;

    private:
        Shell &m_shell;
    };

    // The helpers started so far that have not been forgotten.
    const QSet<qint64> &ownProcesses() const { return m_own; }
    // Forgets the helpers that are no longer running (not in `running`), so a reused pid is never spared.
    void keepOwnProcesses(const QSet<qint64> &running) { m_own.intersect(running); }

protected:
    // Implementations call this with every program they start.
    void started(qint64 pid)
    {
        if (m_ownStarts > 0 && pid > 0) {
            m_own.insert(pid);
        }
    }

private:
    int m_ownStarts = 0;
    QSet<qint64> m_own;
};

// Values of the lettered placeholders of a command line: 'p' fills in %p.
using NamedArguments = QHash<QChar, QString>;

// Splits a command line into words and fills in %1..%9 and the lettered placeholders given in
// `named` (each value stays within its word). A letter not given stays as it is written.
QStringList expandCommandLine(
    const QString &commandLine, const QStringList &arguments, const NamedArguments &named = {});
// Whether the command line holds the placeholder %`letter` where it would be filled in.
bool commandUsesPlaceholder(const QString &commandLine, QChar letter);
// A command line that expandCommandLine() splits back into exactly `words`: each word is
// single-quoted, so nothing in it is read as a placeholder, a quote or a separator.
QString joinCommandLine(const QStringList &words);

} // namespace tavolin
