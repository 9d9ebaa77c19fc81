#pragma once

#include "common/Money.h"
#include "kiosk/Bonificacio.h"
#include "kiosk/DailyRestart.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace tavolin {

// What the long-lived forms ask of one another. A form reaches another only through these
// interfaces (Terminal::console(), Terminal::bar()), never through its widgets or timers, so
// kiosk/ and admin/ do not include each other's forms; app/ alone sees the concrete classes.

// The live settings the console holds, and opening it. Implemented by TfrmConfiguracio.
class ConsoleSettings
{
public:
    virtual ~ConsoleSettings() = default;

    // Currency units per coin-acceptor unit; nullopt when the field holds no number.
    virtual std::optional<Money> conversionFactor() const = 0;
    virtual BonusSettings bonusSettings() const = 0;
    // The two daily restart slots.
    virtual std::array<RestartSlot, 2> restartSlots() const = 0;
    // When the counters report is next due; nullopt when the date does not read.
    virtual std::optional<QDate> nextReportDate() const = 0;
    // Whether the start menu offers saving and recovering sessions.
    virtual bool saveSessionOffered() const = 0;
    // The least credit, in minutes as the operator wrote it, that may be saved.
    virtual QString minimumToSave() const = 0;
    // The saved-sessions folder as the operator wrote it, and how many days a saved session
    // stays valid ("dies"), as written.
    virtual QString sessionsFolder() const = 0;
    virtual QString sessionValidity() const = 0;
    // The minutes charged per printed page, as the operator wrote them.
    virtual QString pricePerPrintedPage() const = 0;
    // The minutes charged per CD, the minutes of credit per currency unit and the currency
    // symbol, as the operator wrote them (the background menu's prices).
    virtual QString pricePerCd() const = 0;
    virtual QString minutesPerUnitText() const = 0;
    virtual QString currency() const = 0;
    // The folder of data.mdb as the database path field shows it, with a trailing "/".
    virtual QString databaseFolder() const = 0;
    // The customer's working folders.
    virtual const QString &documentsFolder() const = 0;
    virtual const QString &desktopFolder() const = 0;

    // The administrator password: none set lets the service code open the console at once.
    virtual bool passwordIsSet() const = 0;
    virtual bool checkPassword(const QString &typed) const = 0;

    virtual bool isShowing() const = 0;
    // Shows the console modally and returns when the operator closes it.
    virtual void runModal() = 0;
};

// The kiosk bar's commands and queries for other forms. Implemented by TfrmMenuPrincipal.
class KioskBar
{
public:
    virtual ~KioskBar() = default;

    // The window keeper (raises the bar over the customer's windows while there is credit).
    // A form that must stay above the bar switches it off while it shows.
    virtual void setWindowKeeper(bool on) = 0;
    // The idle presentation's timer, stopped while the operator or a customer dialog is busy.
    virtual void setIdlePresentation(bool on) = 0;
    // Starts counting the credit down (once the lock-down state is decided).
    virtual void startClock() = 0;
    // Docks the bar across the bottom of the screen (locked down) or puts it out of sight.
    virtual void placeBar(bool docked) = 0;
    // Minutes of credit per currency unit, applied at once.
    virtual void setMinutesPerUnit(Money minutes) = 0;
    // The happy-hour picture, shown while either bonus is on.
    virtual void showHappyHour(bool on) = 0;
    // The remaining time as the bar shows it, "hh:mm:ss".
    virtual QString remainingLabel() const = 0;
    // Ends the customer's session now: the credit goes and the session end runs.
    virtual void endSessionNow() = 0;
};

} // namespace tavolin
