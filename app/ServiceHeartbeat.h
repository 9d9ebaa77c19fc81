#pragma once

#include <QObject>
#include <QTimer>

namespace tavolin {

class ServiceManager;

// Tells the service manager that the kiosk is up, and keeps telling it that the interface
// thread is alive. The timer runs on the interface thread and is never stopped by a dialog or
// a session, so only a frozen interface thread misses the watchdog and gets restarted.
class ServiceHeartbeat : public QObject
{
    Q_OBJECT
public:
    explicit ServiceHeartbeat(ServiceManager &manager, QObject *parent = nullptr);

    // The bar is shown: "READY=1", and the watchdog's beat starts (every half of its timeout).
    void ready();
    // The program is ending on purpose: "STOPPING=1", so the end is not taken for a failure.
    void stopping();

    int beatIntervalMsecs() const { return m_timer.interval(); }
    bool isBeating() const { return m_timer.isActive(); }

private:
    ServiceManager &m_manager;
    QTimer m_timer;
};

} // namespace tavolin
