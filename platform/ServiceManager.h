#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace tavolin {

// The link to the service manager that started the program, through systemd's notification
// protocol. Outside a service (no notification socket) every message is dropped quietly.
class ServiceManager
{
public:
    virtual ~ServiceManager() = default;

    // Sends one message of "KEY=VALUE" lines, such as "READY=1" or "WATCHDOG=1". False when it
    // could not be sent (or there is no manager to send it to).
    virtual bool notify(const QByteArray &state) = 0;
    // How long the manager waits for "WATCHDOG=1" before it restarts this process; zero when
    // no watchdog watches this process.
    virtual std::chrono::microseconds watchdogTimeout() const = 0;
    virtual bool isManaged() const = 0;
};

// The manager named by this process's environment ($NOTIFY_SOCKET, $WATCHDOG_USEC,
// $WATCHDOG_PID). The variables are removed from the environment afterwards, so the programs
// the kiosk starts cannot speak for it.
std::unique_ptr<ServiceManager> createServiceManager();

// Sends the program's log to the journal with each message's category as the field
// TAVOLIN_CATEGORY, when standard error is the journal's stream ($JOURNAL_STREAM names it) or
// when `socketPath` is given. Returns whether the journal receives the log from now on.
bool installJournalLogging(const QString &socketPath = {});

} // namespace tavolin
