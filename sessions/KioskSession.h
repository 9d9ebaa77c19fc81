#pragma once

#include <QString>

namespace tavolin {

// What saving and recovering a session need of the kiosk: its credit clock, its session flag
// and its session end. The terminal implements it over the bar; tests may use the real bar.
class KioskSession
{
public:
    virtual ~KioskSession() = default;

    // The session clock. While it stands nothing is charged and no coin is credited; coins that
    // arrive meanwhile are credited once it runs again.
    virtual void stopClock() = 0;
    virtual void startClock() = 0;
    virtual bool clockRunning() const = 0;

    virtual qint64 remainingMsecs() const = 0;
    // Set or add to the remaining time, show it and write it to the settings at once, so that a
    // restart finds what the customer really has.
    virtual void setRemaining(qint64 msecs) = 0;
    virtual void addRemaining(qint64 msecs) = 0;
    // The remaining time as the settings file holds it ("tempsRestant").
    virtual QString persistedRemaining() const = 0;

    virtual void setSessionOpen(bool open) = 0;
    // Enables the menus by the remaining time.
    virtual void controlaMenus() = 0;
    // Ends the customer's session: programs, windows, the working folder.
    virtual void endSession() = 0;

    // Adds to the counters of saved sessions not yet taken back ("contasesionsobertes") and of
    // connections ("contaconexions").
    virtual void countSessions(int savedDelta, int connectionsDelta) = 0;
    // Both in one write of the settings, so that a restart finds the credit of a save or a
    // recovery and its count together or neither, and the customer waits on the disk once.
    virtual void setRemainingAndCount(qint64 msecs, int savedDelta, int connectionsDelta)
    {
        setRemaining(msecs);
        countSessions(savedDelta, connectionsDelta);
    }

    // The customer's working folder.
    virtual QString workingFolder() const = 0;
};

} // namespace tavolin
