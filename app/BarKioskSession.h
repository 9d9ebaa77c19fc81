/*
 * Adapts the kiosk bar to the KioskSession interface that saving and recovering sessions use. Each
 * call looks the bar up through the Terminal when it runs, so it works before the bar exists or
 * after it goes: with no bar it does nothing, reports a stopped clock or reports zero credit. The
 * credit itself lives in the bar, and setRemaining and setRemainingAndCount also store it under
 * tempsRestant in the settings file. The session counters are read, moved by their deltas and
 * written back as one batch of changes.
 */
#pragma once

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"
#include "sessions/KioskSession.h"

#include <QTimer>

#include <algorithm>

namespace tavolin {

class Terminal;

// The kiosk bar as saving and recovering a session see it: its credit clock, its session flag
// and its session end, with the credit written to the settings whenever it changes.
class BarKioskSession final : public KioskSession
{
public:
    explicit BarKioskSession(Terminal &terminal)
        : m_terminal(terminal)
    { }

    void stopClock() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->stopClock();
        }
    }
    void startClock() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->startClock();
        }
    }
    bool clockRunning() const override
    {
        TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
        return bar && bar->TmHora->isActive();
    }
    qint64 remainingMsecs() const override
    {
        TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
        // With no bar the credit reads as 0 ms, which is what persisting or adding to it then
        // starts from.
        return bar ? bar->remainingTime() : 0;
    }
    void setRemaining(qint64 msecs) override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->setRemainingTime(msecs);
            // The bar writes the time as it ticks, so the file mostly holds this very second
            // already: a durable write of it again would only wait on the disk.
            IniFile settings = m_terminal.settings();
            // Clamps a negative credit to zero and drops the milliseconds before comparing, e.g.
            // 65 432 ms becomes 65 000; the -1 default means a missing entry never matches and is
            // therefore written.
            const qint64 seconds = std::max<qint64>(bar->remainingTime(), 0) / 1000 * 1000;
            if (settings.readTime(keys::settings, keys::tempsRestant, -1) != seconds) {
                (void)settings.writeTime(keys::settings, keys::tempsRestant, bar->remainingTime());
            }
        }
    }
    // Reads the bar's credit and sets the sum, so the settings file follows as in setRemaining;
    // with no bar the read gives 0 and the set does nothing.
    void addRemaining(qint64 msecs) override { setRemaining(remainingMsecs() + msecs); }
    QString persistedRemaining() const override
    {
        return m_terminal.settings().readString(keys::settings, keys::tempsRestant);
    }
    void setSessionOpen(bool open) override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            // SesioOberta holds -1 for an open session and 0 for a closed one.
            bar->SesioOberta = open ? -1 : 0;
        }
    }
    void controlaMenus() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->ControlaMenus();
        }
    }
    void endSession() override
    {
        if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
            bar->TancaSesio();
        }
    }
    void countSessions(int savedDelta, int connectionsDelta) override
    {
        IniFile settings = m_terminal.settings();
        // Both deltas zero give an empty list, and the settings file is not written at all.
        if (const QList<IniFile::Change> changes = counterChanges(settings, savedDelta, connectionsDelta);
            !changes.isEmpty()) {
            (void)settings.writeValues(changes);
        }
    }
    void setRemainingAndCount(qint64 msecs, int savedDelta, int connectionsDelta) override
    {
        TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
        if (!bar) {
            return;
        }
        // Unlike setRemaining, the credit is written here on every call, formatted through the
        // regional settings, in the same batch as any counter changes.
        bar->setRemainingTime(msecs);
        IniFile settings = m_terminal.settings();
        QList<IniFile::Change> changes = counterChanges(settings, savedDelta, connectionsDelta);
        changes.append({keys::settings, keys::tempsRestant, settings.regional().formatTime(bar->remainingTime())});
        (void)settings.writeValues(changes);
    }
    QString workingFolder() const override
    {
        const ConsoleSettings *console = m_terminal.console();
        // The console's documents folder is used once the console exists; before that the platform
        // configuration's folder is.
        return console ? console->documentsFolder() : m_terminal.platform().config.documentsFolder();
    }

private:
    // Both counters move in one write: never one counted without the other.
    static QList<IniFile::Change> counterChanges(const IniFile &settings, int savedDelta, int connectionsDelta)
    {
        QList<IniFile::Change> changes;
        if (savedDelta != 0) {
            // Each counter is read with a default of 0 and the delta added, e.g. a stored 4 with
            // savedDelta 1 becomes "5"; a zero delta leaves that counter out of the batch.
            changes.append({keys::settings, keys::contasesionsobertes,
                QString::number(settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + savedDelta)});
        }
        if (connectionsDelta != 0) {
            changes.append({keys::settings, keys::contaconexions,
                QString::number(settings.readInteger(keys::settings, keys::contaconexions, 0) + connectionsDelta)});
        }
        return changes;
    }

    // A reference: the Terminal must outlive this object.
    Terminal &m_terminal;
};

} // namespace tavolin
