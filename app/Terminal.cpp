/*
 * Owns the terminal's long-lived forms and services and wires them together. start() first looks
 * for an offered update whose signed release it can hand to its installer; otherwise createForms()
 * builds the bar, background menu, notice, start menu, saved sessions, console and pop-ups in a
 * fixed order and connects them through callbacks and signals. Later calls route the menu toggles,
 * the credit-dependent buttons, the out-of-service notice and a delayed restart to those forms,
 * and each first checks that the forms it needs exist. The settings files are opened afresh on
 * each call with the terminal's regional formats.
 */
#include "app/Terminal.h"
#include "menus/Localitzacio.h"

#include "admin/Configuracio.h"
#include "admin/CountersReport.h"
#include "admin/RutaBD.h"
#include "admin/console/CountersPage.h"
#include "admin/console/OptionsPage.h"
#include "app/BarKioskSession.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/AvisMode.h"
#include "kiosk/Menu.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Idiomes.h"
#include "menus/MenuAplicacions.h"
#include "menus/MenuDeFons.h"
#include "menus/MenuFavoritos.h"
#include "menus/MenuLayout.h"
#include "platform/Crypto.h"
#include "platform/Platform.h"
#include "services/CdBurning.h"
#include "services/EnviaMail.h"
#include "services/GrabaCD.h"
#include "sessions/SavedSessions.h"
#include "updater/Release.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTerminal, "tavolin.terminal")

// The artwork lives in the forms library; a static library's resources load only when asked.
static void loadArtwork()
{
    Q_INIT_RESOURCE(art);
}

namespace tavolin {

// The regional formats are read from the platform configuration once and shared by every IniFile
// this object opens.
Terminal::Terminal(const QString &controllerFolder, Platform &platform)
    : m_controllerFolder(controllerFolder)
    , m_platform(platform)
    , m_regional(
          platform.config.decimalSeparator(), platform.config.shortDateFormat(), platform.config.longTimeFormat())
    , m_asistent(std::make_unique<BalloonAsistent>())
    , m_consoleAsistent(std::make_unique<BalloonAsistent>())
    , m_restartTimer(std::make_unique<QTimer>())
{
    loadArtwork();
    m_restartTimer->setSingleShot(true);
    // The timeout asks the system to restart and then ends the program even when the restart
    // request failed.
    QObject::connect(m_restartTimer.get(), &QTimer::timeout, m_restartTimer.get(), [this] {
        const Status restarted = m_platform.system->restart();
        if (!restarted) {
            qCWarning(lcTerminal) << "restart failed:" << restarted.error();
        }
        endProgram();
    });
}

// m_ending is set before any form goes; the pop-ups and services are destroyed before the start
// menu, the notice and the background menu, and the bar is destroyed last.
Terminal::~Terminal()
{
    m_ending = true;
    m_menuAplicacions.reset();
    m_menuFavoritos.reset();
    m_cdBurning.reset();
    m_countersReport.reset();
    m_configuracio.reset();
    m_savedSessions.reset();
    m_menu.reset();
    m_avisMode.reset();
    m_menudeFons.reset();
    m_menuPrincipal.reset();
}

QString Terminal::path(const QString &relative) const
{
    return m_controllerFolder + QLatin1Char('/') + relative;
}

Asistent &Terminal::asistent()
{
    return *m_asistent;
}

Asistent &Terminal::consoleAsistent()
{
    // Refreshes the console helper's texts from the customer helper on every call, so it speaks
    // the current language, and always sets its title.
    m_consoleAsistent->copyTextsFrom(*m_asistent);
    m_consoleAsistent->setTitle(QStringLiteral("Tavolin"));
    return *m_consoleAsistent;
}

IniFile Terminal::settings() const
{
    // The settings file and the FTP configuration are opened private; ver.ini below is not.
    IniFile file(keys::infoTavolinPath(m_controllerFolder), m_regional);
    file.setPrivate(true);
    return file;
}

IniFile Terminal::configFtp() const
{
    IniFile file(keys::configFtpPath(m_controllerFolder), m_regional);
    file.setPrivate(true);
    return file;
}

IniFile Terminal::verIni() const
{
    return IniFile(keys::verIniPath(m_controllerFolder), m_regional);
}

QString Terminal::idiomaActual() const
{
    // Once the bar exists its current language wins over the stored one; before that the settings'
    // idioma is read, and "esp" when it is absent.
    if (m_menuPrincipal) {
        return m_menuPrincipal->idiomaActual;
    }
    return settings().readString(keys::settings, keys::idioma, QStringLiteral("esp"));
}

QString Terminal::languageText(const QString &section, const QString &key) const
{
    // The language texts are loaded again for every lookup; nothing is cached here.
    return LanguageTexts::forLanguage(m_controllerFolder, idiomaActual()).text(section, key);
}

Terminal::StartOutcome Terminal::start()
{
    if (handOverToUpdate()) {
        return StartOutcome::HandedOver;
    }
    return createForms();
}

bool Terminal::handOverToUpdate()
{
    // Both values default to "0", so when neither file holds a version they match and no update is
    // tried; any difference, not only a higher offer, counts as an update waiting.
    const QString offered = verIni().readString(keys::settings, keys::verftp, QStringLiteral("0"));
    const QString installed = configFtp().readString(keys::settings, keys::verpc, QStringLiteral("0"));
    if (offered == installed) {
        return false;
    }
    // An update waits. Its installer runs only when the release folder is exactly the release
    // signed as the offered version; otherwise the terminal starts as usual, so a broken or
    // forged download never keeps it down.
    const QString releaseFolder = path(QStringLiteral("ftp/ultimaversio"));
    const QString installer = releaseFolder + QStringLiteral("/setup");
    if (!QFileInfo::exists(installer)) {
        qCWarning(lcTerminal) << "release" << offered << "is offered but its installer is missing; starting normally";
        return false;
    }
    // Checked against the platform's public key and the offered version, so a folder signed for
    // another version fails as well.
    const Status authentic = release::verifyFolder(releaseFolder, offered, m_platform.config.updatePublicKey());
    if (!authentic) {
        qCWarning(lcTerminal).noquote() << "release" << offered << "is not authentic:" << authentic.error()
                                        << "- starting normally";
        return false;
    }
    qCInfo(lcTerminal) << "handing over to the installer of release" << offered;
    const Status started =
        m_platform.shell->start(installer, {}, QFileInfo(installer).absolutePath(), WindowMode::Hidden);
    if (!started) {
        // The release is not installed: recording it would keep the terminal from ever trying again.
        qCWarning(lcTerminal).noquote() << "the installer of release" << offered << "did not start:" << started.error()
                                        << "- starting normally";
        return false;
    }
    // The installed version is recorded only after the installer started; a failed write is logged
    // and the hand-over still goes on.
    const Status recorded = configFtp().writeString(keys::settings, keys::verpc, offered);
    if (!recorded) {
        qCWarning(lcTerminal).noquote() << "installed release not recorded:" << recorded.error();
    }
    const QString sibling = m_platform.config.siblingProgram();
    if (QFileInfo::exists(sibling)) {
        // The shell logs a sibling that cannot start; the hand-over goes on without it.
        std::ignore = m_platform.shell->start(sibling, {}, QFileInfo(sibling).absolutePath(), WindowMode::Hidden);
    }
    // true makes start() return HandedOver without creating any form.
    return true;
}

Terminal::StartOutcome Terminal::createForms()
{
    m_menuPrincipal = std::make_unique<TfrmMenuPrincipal>(*this);
    m_menuPrincipal->FormCreate();
    // A bar that found no database ends the start here, with the bar the only form created.
    if (m_menuPrincipal->SenseBaseDades != 0) {
        return StartOutcome::NoDatabase;
    }
    // The order matters: the console's start-up reads the kiosk's folders, starts its clock and
    // shows the background menu when the terminal is locked down.
    m_menudeFons = std::make_unique<TfrmMenudeFons>(*this);
    m_menudeFons->FormCreate();
    m_avisMode = std::make_unique<TfrmAvisMode>(*this);
    m_menu = std::make_unique<TfrmMenu>(*this);
    // The saved sessions reach the bar only through BarKioskSession, which looks it up on each
    // call.
    m_savedSessions = std::make_unique<SavedSessions>(*this, std::make_unique<BarKioskSession>(*this));
    m_savedSessions->attach(*m_menu);
    // A save or a recovery that a stop cut short is settled before the clock first runs.
    m_savedSessions->settlePending();
    m_configuracio = std::make_unique<TfrmConfiguracio>(*this);
    m_configuracio->FormCreate();
    createPopups();
    TfrmMenudeFons *background = m_menudeFons.get();
    // Logo and background changes on the console's options page go straight to the background
    // menu.
    QObject::connect(&m_configuracio->options(), &OptionsPage::logoChanged, background, &TfrmMenudeFons::setLogo);
    QObject::connect(
        &m_configuracio->options(), &OptionsPage::backgroundChanged, background, &TfrmMenudeFons::setBackground);
    // The counters report needs the mailer, system and clock services; when any is missing it is
    // never created and countersReportDueTest does nothing.
    if (m_platform.mailer && m_platform.system && m_platform.clock) {
        TfrmConfiguracio *console = m_configuracio.get();
        // The report reads its settings, records a sent report and shows the counters through
        // three callbacks that capture the console's pointer.
        m_countersReport = std::make_unique<CountersReport>(*m_platform.mailer, *m_platform.clock, *m_platform.system,
            settings(), m_regional,
            CountersReport::Console{[console] {
                                        return console->reportSettings();
                                    },
                [console](const QDate &today) {
                    console->recordReportSent(today);
                },
                [console](const counters::Counters &values) {
                    console->countersPage().showCounters(values);
                }});
    }
    return StartOutcome::Running;
}

void Terminal::createPopups()
{
    if (m_platform.cdBurner) {
        // Each burn's cost is taken off the bar's credit as a negative addTime; with no bar the
        // charge is dropped.
        m_cdBurning = std::make_unique<CdBurning>(*m_platform.cdBurner, [this](qint64 msecs) {
            if (m_menuPrincipal) {
                m_menuPrincipal->addTime(-msecs);
            }
        });
    }
    m_menuFavoritos = std::make_unique<TfrmMenuFavoritos>(*this);
    m_menuFavoritos->FormCreate();
    m_menuAplicacions = std::make_unique<TfrmMenuAplicacions>(*this);
    m_menuAplicacions->FormCreate();
    if (m_cdBurning) {
        // The burning dialog is offered only when the platform has a CD burner.
        m_menuAplicacions->dialogs.cdBurning = [this](QWidget *parent) -> QDialog * {
            return new TfrmGrabaCD(*this, *m_cdBurning, parent);
        };
    }
    if (m_cdBurning) {
        QObject::connect(m_cdBurning.get(), &CdBurning::burnFinished, m_menuAplicacions.get(),
            [this](const BurnResult &result, bool refunded) {
                // The burning dialog tells its own outcome; after it has closed, a burn that failed
                // while writing still says that the minutes came back.
                if (result.outcome != BurnOutcome::Failed || !refunded ||
                    qobject_cast<TfrmGrabaCD *>(m_menuAplicacions->openDialog())) {
                    return;
                }
                const QString section = QStringLiteral("MsgBox_GrabarCD");
                m_asistent->setTitle(QStringLiteral("Tavolin"));
                m_asistent->show(MessageKind::Error,
                    languageText(section, QStringLiteral("gcd_6")) + QLatin1Char(' ') +
                        languageText(section, QStringLiteral("gcd_7")));
            });
    }
    m_menuAplicacions->dialogs.mail = [this](QWidget *parent) -> QDialog * {
        return new TfrmEnviaMails(*this, parent);
    };
    // The start menu reaches the pop-ups only through these hooks, which call the toggles below.
    m_menu->hooks.toggleApplications = [this] {
        toggleApplications();
    };
    m_menu->hooks.toggleFavourites = [this] {
        toggleFavourites();
    };
    m_menu->hooks.closePopups = [this] {
        closePopups();
    };
}

ConsoleSettings *Terminal::console() const
{
    return m_configuracio.get();
}

KioskBar *Terminal::bar() const
{
    return m_menuPrincipal.get();
}

void Terminal::showBackgroundScreen(bool show)
{
    m_backgroundShown = show;
    if (!m_menudeFons) {
        return;
    }
    if (show) {
        // Maximized rather than shown at the screen's size: the window manager lifts a focused,
        // undecorated window that fills the screen above every layer, the bar's included, but
        // not a maximized one.
        m_menudeFons->showMaximized();
        m_menudeFons->lower();
    } else {
        m_menudeFons->hide();
    }
}

QWidget *Terminal::backgroundScreen() const
{
    // Null while the background is hidden, even though the form exists.
    return m_backgroundShown ? m_menudeFons.get() : nullptr;
}

void Terminal::showOutOfServiceNotice(bool lockDownLifted)
{
    m_lockDownLifted = lockDownLifted;
    updateOutOfServiceNotice();
}

void Terminal::updateOutOfServiceNotice()
{
    // With no bar the terminal counts as having a price.
    const bool withoutPrice = m_menuPrincipal && !m_menuPrincipal->hasPrice();
    // Logs only when the state changes, so repeated updates add nothing to the log.
    if (withoutPrice && !m_withoutPrice) {
        qCWarning(lcTerminal).noquote() << "out of service: the terminal has no price (minutes per currency unit,"
                                        << "\"dura\" in infoTavolin.ini, is"
                                        << m_menuPrincipal->minutesPerUnit().toString()
                                        << "), so a coin would buy no time; set it in the console";
    } else if (!withoutPrice && m_withoutPrice) {
        qCInfo(lcTerminal) << "the terminal has a price again";
    }
    m_withoutPrice = withoutPrice;
    if (m_avisMode) {
        // The notice shows while the lock-down is lifted or while there is no price, and hides
        // only when neither holds.
        m_avisMode->setVisible(m_lockDownLifted || withoutPrice);
    }
}

void Terminal::askDatabaseFolder()
{
    TfrmRutaBD dialog(*this);
    // exec() blocks in a modal loop until the dialog closes.
    dialog.exec();
}

void Terminal::countersReportDueTest()
{
    if (m_countersReport) {
        m_countersReport->dueTest();
    }
}

void Terminal::controlaMenus(bool hasCredit)
{
    if (m_menudeFons) {
        m_menudeFons->setLinksEnabled(hasCredit);
    }
    if (!m_menu) {
        return;
    }
    // Saving and recovering follow the console's option; recovering is for a new customer.
    const bool saveOption = m_configuracio && m_configuracio->saveSessionOffered();
    // With credit, saving is enabled and recovering is not; without credit it is the reverse; both
    // stay off when the console does not exist or does not offer saving.
    m_menu->btnGuardaSesio->setEnabled(hasCredit && saveOption);
    m_menu->btnRecuperaSesio->setEnabled(!hasCredit && saveOption);
    for (QPushButton *button : {m_menu->btnTancaSesio, m_menu->BtnAplicacions, m_menu->btnFavoritos}) {
        button->setEnabled(hasCredit);
    }
}

void Terminal::closeCustomerForms()
{
    // Each form on its own.
    if (m_savedSessions) {
        // Each form's dialogs close before the burn is told and the pop-ups and start menu close.
        m_savedSessions->closeDialogs();
    }
    if (m_menuAplicacions) {
        m_menuAplicacions->closeDialogs();
    }
    // A burn that has not begun writing stops; the staging folder empties once it ends.
    if (m_cdBurning) {
        m_cdBurning->sessionEnded();
    }
    closePopups();
    if (m_menu && m_menu->isVisible()) {
        m_menu->close();
    }
}

void Terminal::closeStartMenu()
{
    if (m_menu) {
        m_menu->TancaMenus();
    }
}

void Terminal::toggleStartMenu()
{
    if (!m_menu || !m_menuPrincipal) {
        return;
    }
    if (m_menu->isVisible()) {
        // Closing the menu hands the bar back to the window keeper.
        m_menuPrincipal->setWindowKeeper(true);
        m_menu->close();
    } else {
        // The window keeper would raise the bar over the open menu.
        m_menuPrincipal->setWindowKeeper(false);
        m_menu->move(startmenu::menuLeft, startmenu::menuTop(m_menuPrincipal->y()));
        m_menu->show();
        m_menu->raise();
    }
    // The menu's own pop-ups are closed on every toggle, whether it opened or closed.
    m_menu->closePopups();
}

void Terminal::toggleApplications()
{
    if (!m_menuAplicacions || !m_menuPrincipal) {
        return;
    }
    // A second press closes it; opening one pop-up closes the other, so at most one of the two
    // shows.
    if (m_menuAplicacions->isVisible()) {
        m_menuAplicacions->close();
        return;
    }
    if (m_menuFavoritos && m_menuFavoritos->isVisible()) {
        m_menuFavoritos->close();
    }
    m_menuAplicacions->move(
        startmenu::popupLeft, startmenu::applicationsTop(m_menuPrincipal->y(), m_menuAplicacions->componentCount()));
    m_menuAplicacions->show();
    m_menuAplicacions->raise();
}

void Terminal::toggleFavourites()
{
    if (!m_menuFavoritos || !m_menuPrincipal) {
        return;
    }
    if (m_menuFavoritos->isVisible()) {
        m_menuFavoritos->close();
        return;
    }
    if (m_menuAplicacions && m_menuAplicacions->isVisible()) {
        m_menuAplicacions->close();
    }
    // With no favourites the pop-up has no height and nothing to show.
    if (m_menuFavoritos->height() == 0) {
        return;
    }
    m_menuFavoritos->move(
        startmenu::popupLeft, startmenu::favouritesTop(m_menuPrincipal->y(), m_menuFavoritos->componentCount()));
    m_menuFavoritos->show();
    m_menuFavoritos->raise();
}

void Terminal::closePopups()
{
    for (QWidget *popup :
        {static_cast<QWidget *>(m_menuAplicacions.get()), static_cast<QWidget *>(m_menuFavoritos.get())}) {
        if (popup && popup->isVisible()) {
            popup->close();
        }
    }
}

void Terminal::openCustomerHelp()
{
    // A language code without an entry opens no help.
    const idiomes::Language *language = idiomes::language(idiomaActual());
    if (!language) {
        return;
    }
    // Builds ajuda/<help folder>/index.htm under the controller's folder.
    const QString page =
        path(QStringLiteral("ajuda/") + language->helpFolder.toString() + QStringLiteral("/index.htm"));
    // The shell logs a program that cannot start; the customer may try again.
    std::ignore = startBrowser(m_platform, {page});
}

bool Terminal::customerDialogShowing() const
{
    // The console showing counts as a customer dialog too.
    return (m_configuracio && m_configuracio->isVisible()) || (m_menu && m_menu->dialogShowing()) ||
        (m_menuAplicacions && m_menuAplicacions->dialogShowing());
}

void Terminal::restartAfterDelay()
{
    // Only the first call starts the timer, so later calls do not push the restart back.
    if (m_restartAsked) {
        return;
    }
    m_restartAsked = true;
    qCInfo(lcTerminal) << "restarting the computer in" << restartDelayMs << "ms";
    m_restartTimer->start(restartDelayMs);
}

void Terminal::endProgram()
{
    m_ending = true;
    // Without a quit callback the flag is set but nothing ends.
    if (m_quit) {
        m_quit();
    }
}

} // namespace tavolin
