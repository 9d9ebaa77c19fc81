/*
 * Builds the platform of a test terminal from fakes and real Linux parts, keeping raw pointers to
 * the fakes so a test can drive the clock and read the recordings while the Platform owns them,
 * and copies the delivered data files into a folder's controller folder as an install would.
 */
#include "support/Doubles.h"

#include "common/funcions.h"
#include "platform/linux/LibisoburnCdBurner.h"
#include "platform/linux/LinuxProcessTable.h"
#include "platform/linux/LinuxSystem.h"
#include "platform/linux/TermiosSerialPort.h"
#include "support/TestFolder.h"

#include <QDir>

namespace tavolin::test {

TestPlatform::TestPlatform(const TestFolder &folder)
    : platform(std::make_unique<Platform>(folder.controllerFolder()))
{
    auto fakeClock = std::make_unique<FakeClock>();
    clock = fakeClock.get();
    platform->clock = std::move(fakeClock);
    auto recordingShell = std::make_unique<RecordingShell>();
    shell = recordingShell.get();
    platform->shell = std::move(recordingShell);
    auto recordingSound = std::make_unique<RecordingSound>();
    sound = recordingSound.get();
    platform->sound = std::move(recordingSound);
    // Only descendants of the test process are in scope.
    platform->processes = std::make_unique<LinuxProcessTable>(ProcessScope::Descendants);
    platform->serial = std::make_unique<TermiosSerialPort>();
    // Built after the shell is set, because LinuxSystem holds the platform's shell.
    platform->system = std::make_unique<LinuxSystem>(platform->config, *platform->shell);
    platform->windows = std::make_unique<NoWindowSystem>();
    platform->cdBurner = std::make_unique<LibisoburnCdBurner>(LibisoburnCdBurner::Settings{
        platform->config.cdBurnFolder(), platform->config.cdBurnTarget(), platform->config.cdImageCapacityBytes()});
    // Mail goes nowhere unless a test names its own server (or a relay in the platform file).
    platform->mailer = createLinuxMailer(platform->config);
}

bool installDeliveredFiles(const TestFolder &folder)
{
    const QString controller = folder.controllerFolder();
    bool ok = CopiaElement(buildDir() + QStringLiteral("/dist/BD"), controller);
    for (const char *item : {"idiomes", "SO", "ajuda", "ajudaconfiguracio", "fondos", "botons"}) {
        // The call comes before && ok, so every item is still copied after an earlier one fails,
        // and any failure leaves the result false.
        ok = CopiaElement(sourceDir() + QStringLiteral("/dist/") + QLatin1String(item), controller) && ok;
    }
    return ok;
}

} // namespace tavolin::test
