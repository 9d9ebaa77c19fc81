#pragma once

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

#include <QStringList>

#include <memory>

namespace tavolin::test {

class TestFolder;

// A clock the test sets: the time of day and the passage of monotonic time.
class FakeClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    qint64 monotonicMsecs() const override { return m_monotonic; }
    void setNow(const QDateTime &now) { m_now = now; }
    void advance(qint64 msecs)
    {
        m_monotonic += msecs;
        m_now = m_now.addMSecs(msecs);
    }

private:
    QDateTime m_now = QDateTime(QDate(2026, 12, 12), QTime(12, 0));
    qint64 m_monotonic = 1'000'000;
};

// Records what would have been started instead of starting it.
class RecordingShell final : public Shell
{
public:
    Status start(const QString &program, const QStringList &arguments, const QString &folder, WindowMode) override
    {
        started.append(QStringList{program} + arguments);
        folders.append(folder);
        return {};
    }
    Status runCommand(
        const QString &commandLine, const QStringList &arguments, const QString &folder, WindowMode) override
    {
        const QStringList words = expandCommandLine(commandLine, arguments);
        if (words.isEmpty() || failing.contains(words.first())) {
            return Status::failure(QStringLiteral("not started"));
        }
        commands.append(words);
        folders.append(folder);
        return {};
    }
    void skip(const QString &commandLine) override { skipped.append(commandLine); }

    QList<QStringList> started;
    QList<QStringList> commands;
    // Commands whose program "cannot be found": they fail and are not recorded. An empty
    // command (not configured) fails too.
    QStringList failing;
    // The working folder of every start and command, in the order they came.
    QStringList folders;
    QStringList skipped;
};

class RecordingSound final : public Sound
{
public:
    void play(const QString &wavPath) override { played.append(wavPath); }
    QStringList played;
};

// The platform of a test terminal: real processes (descendant scope), a real serial line when
// the test opens a pseudo-terminal, the real system services with the folder's recording
// restart command; a fake clock, a recording shell and sound, and no windows.
struct TestPlatform
{
    explicit TestPlatform(const TestFolder &folder);

    std::unique_ptr<Platform> platform;
    FakeClock *clock = nullptr;
    RecordingShell *shell = nullptr;
    RecordingSound *sound = nullptr;
};

// Copies the delivered files of the build (databases, language files, sounds) into the
// folder's controller folder, as an installation would.
bool installDeliveredFiles(const TestFolder &folder);

} // namespace tavolin::test
