#pragma once

// The kiosk's side of a save or a recovery without a kiosk: the credit lives in memory and in
// "tempsRestant" of a settings file, as the kiosk keeps it, so that another process (or a restart)
// finds what was written.

#include "common/IniFile.h"
#include "common/SettingsKeys.h"
#include "sessions/KioskSession.h"

#include <functional>

namespace tavolin::test {

class IniKiosk final : public KioskSession
{
public:
    // Restores the credit from the settings file, as a starting kiosk does.
    explicit IniKiosk(const QString &settingsPath)
        : m_settings(settingsPath)
    {
        m_remaining = m_settings.readTime(keys::settings, keys::tempsRestant, 0);
    }

    void stopClock() override { m_running = false; }
    void startClock() override { m_running = true; }
    bool clockRunning() const override { return m_running; }
    qint64 remainingMsecs() const override { return m_remaining; }
    void setRemaining(qint64 msecs) override
    {
        m_remaining = msecs;
        (void)m_settings.writeTime(keys::settings, keys::tempsRestant, msecs);
    }
    void addRemaining(qint64 msecs) override { setRemaining(m_remaining + msecs); }
    QString persistedRemaining() const override { return m_settings.readString(keys::settings, keys::tempsRestant); }
    void setSessionOpen(bool open) override { sessionOpen = open; }
    void controlaMenus() override { }
    void endSession() override { ++sessionEnds; }
    void countSessions(int savedDelta, int connectionsDelta) override
    {
        (void)m_settings.writeInteger(keys::settings, keys::contasesionsobertes,
            m_settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + savedDelta);
        (void)m_settings.writeInteger(keys::settings, keys::contaconexions,
            m_settings.readInteger(keys::settings, keys::contaconexions, 0) + connectionsDelta);
    }
    // One write, as the terminal makes it.
    void setRemainingAndCount(qint64 msecs, int savedDelta, int connectionsDelta) override
    {
        m_remaining = msecs;
        (void)m_settings.writeValues({{keys::settings, keys::tempsRestant, m_settings.regional().formatTime(msecs)},
            {keys::settings, keys::contasesionsobertes,
                QString::number(m_settings.readInteger(keys::settings, keys::contasesionsobertes, 0) + savedDelta)},
            {keys::settings, keys::contaconexions,
                QString::number(m_settings.readInteger(keys::settings, keys::contaconexions, 0) + connectionsDelta)}});
        if (afterCredit) {
            afterCredit();
        }
    }
    QString workingFolder() const override { return working; }

    int counter(const QString &key) const { return m_settings.readInteger(keys::settings, key, 0); }

    // Runs once that write is made: a test takes what is on disk at that moment.
    std::function<void()> afterCredit;
    bool sessionOpen = false;
    int sessionEnds = 0;
    QString working;

private:
    IniFile m_settings;
    qint64 m_remaining = 0;
    bool m_running = true;
};

} // namespace tavolin::test
