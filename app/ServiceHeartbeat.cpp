/*
 * Sends the service manager the ready, watchdog and stopping notices. The constructor derives the
 * beat interval from the manager's watchdog timeout; ready() notifies and starts the beat only
 * under a manager with a watchdog, and stopping() stops the beat before announcing the end.
 */
#include "app/ServiceHeartbeat.h"

#include "platform/ServiceManager.h"

#include <algorithm>

namespace tavolin {

ServiceHeartbeat::ServiceHeartbeat(ServiceManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(manager.watchdogTimeout());
    // Half the timeout leaves a whole beat of slack for a busy moment.
    m_timer.setInterval(int(std::clamp<qint64>(timeout.count() / 2, 50, 60 * 60 * 1000)));
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this]() {
        m_manager.notify(QByteArrayLiteral("WATCHDOG=1"));
    });
}

void ServiceHeartbeat::ready()
{
    if (!m_manager.isManaged()) {
        return;
    }
    m_manager.notify(QByteArrayLiteral("READY=1\nSTATUS=The kiosk bar is shown"));
    if (m_manager.watchdogTimeout().count() > 0) {
        m_timer.start();
    }
}

void ServiceHeartbeat::stopping()
{
    m_timer.stop();
    // The timer is stopped even when unmanaged, so a later call cannot leave a beat running.
    if (m_manager.isManaged()) {
        m_manager.notify(QByteArrayLiteral("STOPPING=1"));
    }
}

} // namespace tavolin
