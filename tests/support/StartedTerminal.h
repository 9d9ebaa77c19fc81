#pragma once

#include "app/Terminal.h"
#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "support/Doubles.h"
#include "support/PseudoTerminal.h"
#include "support/TestFolder.h"

#include <QByteArray>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavolin {
class TfrmConfiguracio;
} // namespace tavolin

namespace tavolin::test {

class StartedTerminal;

// How a StartedTerminal is set up.
struct StartedTerminalOptions
{
    // infoTavolin.ini as it is on disk at the start; empty: no file at all.
    QByteArray settings = "[settings]\r\ndura=30\r\n";
    // Lines for tavolin-platform.ini ("[section]", "key=value"); they replace what the
    // test folder's sandboxed file says.
    QByteArray platformLines;
    // More such lines, for values that name places inside the test folder.
    std::function<QByteArray(const TestFolder &)> folderPlatformLines;
    // Without an acceptor the port has no device, and start-up's balloon about it is closed.
    bool acceptor = true;
    // Runs once the folder and the platform exist, before the terminal is created.
    std::function<void(StartedTerminal &)> beforeStart;
    // Start the terminal (else the test calls start() itself).
    bool start = true;
    // Stop the clock and the daily timer once started: the test runs them.
    bool testRunsTheClock = true;
};

// A terminal started the way the program starts one, over a fresh test folder holding the
// delivered files: the rig the tests of every form build on. Its coin acceptor is one end of a
// pseudo-terminal pair, so a test writes the acceptor's messages into the other end.
class StartedTerminal
{
public:
    using Options = StartedTerminalOptions;

    explicit StartedTerminal(Options options);
    // The usual rig over the given settings file (by default a price of 30 minutes a unit).
    StartedTerminal();
    explicit StartedTerminal(const QByteArray &settings);
    ~StartedTerminal();
    StartedTerminal(const StartedTerminal &) = delete;
    StartedTerminal &operator=(const StartedTerminal &) = delete;

    // Starts the terminal; false unless the kiosk is up with its forms.
    bool start();
    // A new terminal over the same folder, as after a crash or a restart of the program: the
    // old one goes without ending its session, and the platform is made anew.
    bool restart();

    // Writes bytes as the acceptor would and waits until the kiosk's end of the line holds them.
    bool send(const QByteArray &bytes) { return acceptor.send(bytes); }
    // One second (or `msecs`) of the session clock, then its tick.
    void tick(qint64 msecs = 1000);

    IniFile settings() const { return terminal->settings(); }
    QString setting(const QString &key) const { return settings().readString(keys::settings, key); }
    QString label() const { return bar->lblTempsRestant->text(); }
    QStringList played() const { return test->sound->played; }
    TfrmConfiguracio &console() const { return *terminal->configuracio(); }

    Options options;
    TestFolder folder;
    PseudoTerminal acceptor{folder.filePath(QStringLiteral("coin-acceptor"))};
    std::unique_ptr<TestPlatform> test;
    std::unique_ptr<Terminal> terminal;
    TfrmMenuPrincipal *bar = nullptr;
    // The folder and the platform were prepared.
    bool prepared = false;
    // The terminal started with its forms.
    bool ready = false;
};

} // namespace tavolin::test
