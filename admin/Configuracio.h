#pragma once

#include "admin/Counters.h"
#include "admin/console/ConsolePage.h"
#include "admin/console/FieldEvents.h"
#include "admin/console/SettingsTable.h"
#include "app/FormInterfaces.h"
#include "common/Result.h"
#include "menus/Localitzacio.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace tavolin {

class ApplicationsMenuPage;
class BonusPage;
class FavouritesMenuPage;
class LinkButtonsPage;
class LinkGroupsPage;
class CountersPage;
class FtpPage;
class GeneralPage;
class MailPage;
class OptionsPage;
class ProcessWatch;
class ReportPage;
class RestrictionStore;
class RestrictionsPage;
class SessionsPage;
class SystemProtection;
class Terminal;
class VersionPage;
class WindowTitlesPage;
class WindowWatch;

// The operator's console: a frame of a page tree, a header and a bottom bar around page modules
// (admin/console). It lives for the whole run; other forms ask it for the live settings through
// the typed queries below, never through its fields.
class TfrmConfiguracio : public QDialog, public ConsoleSettings, private ConsoleServices
{
    Q_OBJECT
public:
    static constexpr int PageCount = ConsolePageCount;

    explicit TfrmConfiguracio(Terminal &terminal, QWidget *parent = nullptr);
    ~TfrmConfiguracio() override;

    // Start-up: loads the settings, empties the customer's folders and applies the lock-down
    // state, which starts the kiosk's clock.
    void FormCreate();
    // Shown: loads the settings, localises in the kiosk's language and opens page 0.
    void FormShow();
    // Localises the console from the file of `code`; the kiosk's language and the settings stay
    // as they are (the flags use it to show the console in another language until it is next shown).
    void Localitza(const QString &code);

    // Reads every key into the fields / writes every field to its key, in the system's order.
    void CarregaConfiguracio();
    // Returns failure when the minutes-per-unit field does not parse (the keys before the credit
    // rate are written by then, those after it are not) or a key cannot be written.
    Status GuardaConfiguracio();

    // ConsoleSettings: the live settings for the other forms.
    bool passwordIsSet() const override;
    bool checkPassword(const QString &typed) const override;
    const QString &documentsFolder() const override { return m_documentsFolder; }
    const QString &desktopFolder() const override { return m_desktopFolder; }
    std::optional<Money> conversionFactor() const override;
    std::array<RestartSlot, 2> restartSlots() const override;
    std::optional<QDate> nextReportDate() const override;
    bool saveSessionOffered() const override;
    QString minimumToSave() const override;
    QString sessionsFolder() const override;
    QString sessionValidity() const override;
    QString pricePerPrintedPage() const override;
    QString pricePerCd() const override;
    QString minutesPerUnitText() const override;
    QString currency() const override;
    QString databaseFolder() const override;
    BonusSettings bonusSettings() const override;
    bool isShowing() const override { return isVisible(); }
    void runModal() override { exec(); }

    bool passwordFieldsDiffer() const;
    int reportPeriodIndex() const;
    // What the counters report is sent with: the report page and the mail account as they stand.
    counters::ReportSettings reportSettings() const;
    // A report went out today: the schedule moves on and every setting is saved.
    void recordReportSent(const QDate &today);

    void showPage(int index);
    int currentPage() const;

    // The pages that hold settings (the others show a note until their subsystem arrives).
    GeneralPage &general() const { return *m_general; }
    OptionsPage &options() const { return *m_options; }
    CountersPage &countersPage() const { return *m_counters; }
    ReportPage &report() const { return *m_report; }
    SessionsPage &sessions() const { return *m_sessions; }
    FtpPage &ftp() const { return *m_ftp; }
    BonusPage &bonus() const { return *m_bonus; }
    MailPage &mail() const { return *m_mail; }
    VersionPage &version() const { return *m_version; }
    RestrictionsPage &restrictionsPage() const { return *m_restrictions; }
    WindowTitlesPage &windowTitlesPage() const { return *m_windowTitles; }
    ApplicationsMenuPage &applicationsMenu() const { return *m_applicationsMenu; }
    FavouritesMenuPage &favouritesMenu() const { return *m_favouritesMenu; }
    LinkGroupsPage &linkGroups() const { return *m_linkGroups; }
    LinkButtonsPage &linkButtons() const { return *m_linkButtons; }
    ConsolePage &page(ConsolePageId id) const { return *m_pages[static_cast<size_t>(id)]; }
    const SettingsTable &settingsTable() const { return m_settings; }

    // Frame.
    QTreeWidget *ArbreMenu = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QLabel *LCaption = nullptr;
    QToolButton *Image2 = nullptr; // help
    QWidget *pnlBotons = nullptr;
    QToolButton *imgApaga = nullptr;
    QLabel *lblApagaMakina = nullptr;
    QToolButton *imgTancaPrograma = nullptr;
    QLabel *lblTancaAplicacio = nullptr;
    QPushButton *btnProteger = nullptr;
    QPushButton *btnDesproteger = nullptr;
    // Flags of the title panel: esp, ale, ang, fra, por.
    QToolButton *imgSp = nullptr;
    QToolButton *imgAle = nullptr;
    QToolButton *imgIng = nullptr;
    QToolButton *imgFr = nullptr;
    QToolButton *imgPor = nullptr;

    // The lock-down, applied at start-up and switched by the two buttons.
    SystemProtection &proteccio() { return *m_proteccio; }

    // The process and window watches: they run while the terminal is protected and the console
    // is closed.
    ProcessWatch &processWatch() const { return *m_processWatch; }
    WindowWatch &windowWatch() const { return *m_windowWatch; }
    void switchWatches(bool on);
    bool watchesRunning() const;
    RestrictionStore &restrictionStore() const { return *m_restrictionStore; }

    // Handlers.
    void ArbreMenuChanging(int item);
    // Saves the settings and leaves the watches as the lock-down wants them.
    void FormClose();
    void Image2Click();
    void imgApagaClick();
    void imgTancaProgramaClick();
    void btnProtegerClick();
    void btnDesprotegerClick();

    // Every way of closing the console (Escape, the window manager, done()) passes here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // ConsoleServices, for the pages.
    Terminal &terminal() override { return m_terminal; }
    QString message(const QString &key) const override;
    void onEnter(QWidget *field, std::function<void()> handler) override;
    void onLeave(QWidget *field, std::function<void()> handler) override;
    void onClick(QWidget *label, std::function<void()> handler) override;
    Status saveSettings() override { return GuardaConfiguracio(); }

    void buildFrame();
    void buildPages();
    QWidget *buildHeader();
    QWidget *buildBottomBar();
    Status applyCreditRate();

    Terminal &m_terminal;
    FieldEvents m_events;
    SettingsTable m_settings;
    std::array<ConsolePage *, PageCount> m_pages{};
    GeneralPage *m_general = nullptr;
    OptionsPage *m_options = nullptr;
    CountersPage *m_counters = nullptr;
    ReportPage *m_report = nullptr;
    SessionsPage *m_sessions = nullptr;
    FtpPage *m_ftp = nullptr;
    BonusPage *m_bonus = nullptr;
    MailPage *m_mail = nullptr;
    VersionPage *m_version = nullptr;
    RestrictionsPage *m_restrictions = nullptr;
    WindowTitlesPage *m_windowTitles = nullptr;
    std::unique_ptr<RestrictionStore> m_restrictionStore;
    ProcessWatch *m_processWatch = nullptr;
    WindowWatch *m_windowWatch = nullptr;
    ApplicationsMenuPage *m_applicationsMenu = nullptr;
    FavouritesMenuPage *m_favouritesMenu = nullptr;
    LinkGroupsPage *m_linkGroups = nullptr;
    LinkButtonsPage *m_linkButtons = nullptr;
    QString m_documentsFolder;
    QString m_desktopFolder;
    bool m_creditRateRefused = false;
    std::unique_ptr<SystemProtection> m_proteccio;
    // Texts the last localisation kept: messages and the parts of assembled captions.
    LocalisedTexts m_texts;
};

} // namespace tavolin
