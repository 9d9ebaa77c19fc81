#pragma once

#include "common/IniFile.h"
#include "common/Regional.h"

#include <QString>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace tavolin {

class Asistent;
class CdBurning;
class ConsoleSettings;
class CountersReport;
class KioskBar;
class SavedSessions;
class TfrmAvisMode;
class TfrmConfiguracio;
class TfrmMenu;
class TfrmMenuAplicacions;
class TfrmMenuFavoritos;
class TfrmMenudeFons;
class TfrmMenuPrincipal;
struct Platform;

// One running terminal: the controller folder, the outside services and the long-lived forms,
// created in the system's order and owned here. Forms reach each other through it.
class Terminal
{
public:
    enum class StartOutcome {
        HandedOver, // an authentic update waits: its installer was started, the program ends
        NoDatabase, // data.mdb was missing: the database folder was asked for, the program ends
        Running, // the kiosk is up
    };

    Terminal(const QString &controllerFolder, Platform &platform);
    ~Terminal();
    Terminal(const Terminal &) = delete;
    Terminal &operator=(const Terminal &) = delete;

    // The program's start: release check and hand-over, then the forms in their order.
    StartOutcome start();
    // Only the hand-over step (used by start()).
    bool handOverToUpdate();
    // Creates the kiosk form and, when the database is there, the other long-lived forms.
    StartOutcome createForms();

    const QString &controllerFolder() const { return m_controllerFolder; }
    // A path below the controller folder.
    QString path(const QString &relative) const;
    Platform &platform() { return m_platform; }
    const Regional &regional() const { return m_regional; }
    Asistent &asistent();
    // The console's messages: balloons of their own, which the kiosk's clock never closes (it
    // closes the kiosk's when the credit runs out); they stay until the operator answers.
    Asistent &consoleAsistent();

    // The current language (the kiosk's idiomaActual, or the setting before the kiosk exists).
    QString idiomaActual() const;
    // One text of the current language file; empty when the file, section or key is missing.
    QString languageText(const QString &section, const QString &key) const;

    // infoTavolin.ini (readable by the kiosk user alone: it holds account passwords).
    IniFile settings() const;
    IniFile configFtp() const;
    IniFile verIni() const;

    // The forms as the other forms see them (app/FormInterfaces.h); null before they exist.
    ConsoleSettings *console() const;
    KioskBar *bar() const;

    // The concrete forms, for app/ and the tests.
    TfrmMenuPrincipal *menuPrincipal() const { return m_menuPrincipal.get(); }
    TfrmAvisMode *avisMode() const { return m_avisMode.get(); }
    TfrmConfiguracio *configuracio() const { return m_configuracio.get(); }
    TfrmMenu *menu() const { return m_menu.get(); }
    TfrmMenudeFons *menudeFons() const { return m_menudeFons.get(); }
    TfrmMenuAplicacions *menuAplicacions() const { return m_menuAplicacions.get(); }
    TfrmMenuFavoritos *menuFavoritos() const { return m_menuFavoritos.get(); }
    // The CD burns of this terminal; null when the platform has no recorder seam.
    CdBurning *cdBurning() const { return m_cdBurning.get(); }
    SavedSessions *savedSessions() const { return m_savedSessions.get(); }
    // The counters report, once the console that holds its settings exists.
    CountersReport *countersReport() const { return m_countersReport.get(); }
    // Sends the counters report when it is due (on the mailer's thread; never waits for it).
    void countersReportDueTest();

    // Where the customer's menus and dialogs plug in: the session clock and the bar call these,
    // and each acts on the forms that exist.
    void controlaMenus(bool hasCredit);
    void closeCustomerForms();
    void closeStartMenu();
    void toggleStartMenu();
    // The start menu's two pop-ups: shown at their place (closing the other one), or closed.
    void toggleApplications();
    void toggleFavourites();
    void closePopups();
    void openCustomerHelp();
    bool customerDialogShowing() const;
    // The background link menu, shown while the terminal is locked down.
    void showBackgroundScreen(bool show);
    // The full-screen background behind the bar while it is shown (the window keeper keeps it
    // shown and lowest); none otherwise.
    QWidget *backgroundScreen() const;
    // The out-of-service notice covers an unprotected terminal (`lockDownLifted`), and one
    // without a price, which would take money for no time.
    void showOutOfServiceNotice(bool lockDownLifted);
    // Shows or hides the notice again after the price changed.
    void updateOutOfServiceNotice();
    // Asks the operator for the database folder (data.mdb was not found).
    void askDatabaseFolder();

    // Restarts the computer after `restartDelayMs`, so that the last commands finish, then ends
    // the program. Every restart (the console's button, protecting or unprotecting, the daily
    // restart) goes through here; a call while one is already asked for does nothing.
    void restartAfterDelay();
    bool restartAsked() const { return m_restartAsked; }
    // The pause's timer, active while the restart waits.
    const QTimer &restartTimer() const { return *m_restartTimer; }
    int restartDelayMs = 2000;

    // Ends the program: the kiosk's windows accept closing from here on, and the quit handler
    // (the program sets one that leaves the event loop) runs.
    void endProgram();
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    bool isEnding() const { return m_ending; }

private:
    // The applications and favourites menus, the CD burns and the start menu's pop-up hooks.
    void createPopups();

    QString m_controllerFolder;
    Platform &m_platform;
    Regional m_regional;
    std::unique_ptr<Asistent> m_asistent;
    std::unique_ptr<Asistent> m_consoleAsistent;
    std::unique_ptr<TfrmMenuPrincipal> m_menuPrincipal;
    std::unique_ptr<TfrmMenudeFons> m_menudeFons;
    std::unique_ptr<TfrmAvisMode> m_avisMode;
    std::unique_ptr<TfrmMenu> m_menu;
    std::unique_ptr<SavedSessions> m_savedSessions;
    std::unique_ptr<TfrmConfiguracio> m_configuracio;
    std::unique_ptr<CountersReport> m_countersReport;
    std::unique_ptr<CdBurning> m_cdBurning;
    std::unique_ptr<TfrmMenuFavoritos> m_menuFavoritos;
    std::unique_ptr<TfrmMenuAplicacions> m_menuAplicacions;
    bool m_ending = false;
    bool m_restartAsked = false;
    std::unique_ptr<QTimer> m_restartTimer;
    bool m_backgroundShown = false;
    bool m_lockDownLifted = false;
    bool m_withoutPrice = false;
    std::function<void()> m_quit;
};

} // namespace tavolin
