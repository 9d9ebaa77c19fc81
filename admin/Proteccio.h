#pragma once

#include "common/Result.h"
#include "platform/DesktopLock.h"
#include "platform/System.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace tavolin {

class PolicyStore;
class Terminal;
class TfrmConfiguracio;

namespace proteccio {

enum class PolicyType { Dword, String };

// What protecting writes into a string value.
enum class PolicyText { None, Empty, DocumentsFolder };

// One row of the policy table: what protecting writes and what unprotecting writes back.
// `unprotectedValue` is empty for the values that unprotecting leaves as protecting wrote them.
struct PolicyValue
{
    const char *key;
    const char *name;
    PolicyType type;
    quint32 protectedValue;
    PolicyText protectedText;
    std::optional<quint32> unprotectedValue;
};

// Every policy value, key by key in the order in which they are written.
std::span<const PolicyValue> policyTable();

// The keys made at start-up, in order, so that the writes find them.
const QStringList &policyKeys();

// Creates each key of policyKeys() that is missing. Keeps going past a key that cannot be made
// (its writes fail later) and returns the first failure.
Status createPolicyKeys(PolicyStore &store);

// Writes the protected or the unprotected column. The first write that fails (a missing key)
// stops the rest of the list.
Status writeProtected(PolicyStore &store, const QString &documentsFolder);
Status writeUnprotected(PolicyStore &store);

// The operating-system name worked out from the version information; may be empty.
QString osName(const OsVersionInfo &info);
// Only these systems get their boot loader swapped.
bool bootLoaderChange(const QString &osName);
// The loader copy and the attribute command that protecting (loader without the start-up
// options menu) or unprotecting (the normal loader) runs on `osName`; empty on other systems.
QStringList bootLoaderCommands(const QString &osName, bool protect);

struct LockStep
{
    LockSwitch which;
    bool on;
};

// The lock switches set by protecting, in order.
std::span<const LockStep> protectSwitches();
// The switches cleared by unprotecting: the first part comes before the NT notice, the second
// after it.
std::span<const LockStep> unprotectSwitchesBeforeNotice();
std::span<const LockStep> unprotectSwitchesAfterNotice();

} // namespace proteccio

// Applies or lifts the lock-down of the terminal. The console owns one for the whole run.
class SystemProtection
{
public:
    explicit SystemProtection(Terminal &terminal);

    // The step lists. A failed policy write stops the rest of the list and is returned; the
    // bar, the notice and the clock still follow the new state, so that coins and the service
    // code are read.
    Status protect();
    Status unprotect();
    // A failed protect or unprotect not yet shown to the operator (cleared by the next success
    // and by taking it).
    std::optional<QString> takeUnreportedFailure();

    // The console's buttons: stores the state, applies it and, when the two password fields
    // agree, saves the settings, hides the console and restarts the computer after
    // the terminal's pause, then ends the program. `differMessage` is shown when they disagree.
    void switchTo(bool protect, TfrmConfiguracio &console, const QString &differMessage);

    // Starts or stops the process and window watches (the console owns them).
    void setWatchSwitch(std::function<void(bool)> switchWatches) { m_switchWatches = std::move(switchWatches); }

private:
    void setSwitches(std::span<const proteccio::LockStep> steps);
    void showBackgroundScreen(bool show);
    void swapBootLoader(bool protect);
    void switchWatches(bool on);
    Status noteOutcome(const Status &outcome, const char *what);

    Terminal &m_terminal;
    std::function<void(bool)> m_switchWatches;
    bool m_ntNoticeShown = false;
    std::optional<QString> m_unreportedFailure;
};

} // namespace tavolin
