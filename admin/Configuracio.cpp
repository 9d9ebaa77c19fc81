/*
 * Builds and runs the operator's console: a tree with one entry per page beside a stacked widget
 * of page modules, a header with help and language flags, and a bottom bar with restart, exit and
 * protect/unprotect actions. Settings pass through a SettingsTable. CarregaConfiguracio fills it
 * from the ini file and tells each page, and GuardaConfiguracio writes it back through a
 * credit-rate hook that can stop the save. FormCreate runs once at start-up. FormShow runs on
 * every showing and stops the process and window watches. FormClose runs on every closing through
 * done(), where the settings are saved and the watches restart only on a protected terminal. Other
 * forms read live values through the ConsoleSettings getters, which read the page fields as they
 * stand.
 */
#include "admin/Configuracio.h"

#include "admin/Proteccio.h"
#include "admin/RestrictionStore.h"
#include "admin/Watches.h"
#include "admin/console/BonusPage.h"
#include "admin/console/CountersPage.h"
#include "admin/console/FtpPage.h"
#include "admin/console/GeneralPage.h"
#include "admin/console/MailPage.h"
#include "admin/console/MenuPages.h"
#include "admin/console/OptionsPage.h"
#include "admin/console/ReportPage.h"
#include "admin/console/RestrictionsPage.h"
#include "admin/console/SessionsPage.h"
#include "admin/console/SettingsFields.h"
#include "admin/console/VersionPage.h"
#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "common/funcions.h"
#include "kiosk/Asistent.h"
#include "kiosk/Bonificacio.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Idiomes.h"
#include "menus/Localiser.h"
#include "menus/TextosMuntats.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConsole, "tavolin.console")

namespace tavolin {

namespace {

// One design-time row per page. The row's position is both its tree row and its place in the page
// stack.
struct PageDesign
{
    const char *treeItem; // the design-time text, replaced by the language file's
    const char *name; // the page's object name
};

// The rows are in ConsolePageId order. Tree row i selects stack page i, so moving a row without
// moving its id puts a caption on the wrong page. A page with no module gets a PendingPage that
// carries this row's name.
const PageDesign Pages[TfrmConfiguracio::PageCount] = {
    {"Configuración 1 ...", "TabExp1"},
    {"Configuración 2 ...", "TabExp2"},
    {"Ejecución de Aplicaciones ...", "TabSheet1"},
    {"Configuración Menú Aplicaciones ...", "TabSheet2"},
    {"Configuración Menú Favoritos ...", "TabSheet3"},
    {"Configuración Botones 1 ...", "TabSheet11"},
    {"Configuración Botones 2 ...", "TabSheet10"},
    {"Contadores ...", "TabSheet4"},
    {"Configuración Correo ...", "TabSheet5"},
    {"Administración de Sesiones ...", "TabSheet6"},
    {"Cerrar Ventanas ...", "TabSheet7"},
    {"Configuración ftp ...", "TabSheet8"},
    {"Happy Hour", "TabSheet13"},
    {"Aplicacion Mails ...", "TabSheet12"},
    {"Versión ...", "TabSheet9"},
};

} // namespace

TfrmConfiguracio::TfrmConfiguracio(Terminal &terminal, QWidget *parent)
    // Above the out-of-service notice, which stays on top of everything else: the operator must
    // reach "Proteger Sistema" on an unprotected terminal. Its own dialogs are its transients.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
    , m_events(this)
    , m_settings(terminal.regional())
    , m_restrictionStore(std::make_unique<RestrictionStore>())
    , m_proteccio(std::make_unique<SystemProtection>(terminal))
{
    setObjectName(QStringLiteral("frmConfiguracio"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setModal(true);
    // The watches exist before the protection callback below is installed, because that callback
    // starts and stops their timers.
    m_processWatch = new ProcessWatch(terminal, *m_restrictionStore, this);
    m_windowWatch = new WindowWatch(terminal, *m_restrictionStore, this);
    // The lock-down switches the watches through this callback, so SystemProtection never sees the
    // watch classes.
    m_proteccio->setWatchSwitch([this](bool on) {
        switchWatches(on);
    });
    // buildFrame creates the pages, so it must run before addSettingsFields, which reads six of
    // them.
    buildFrame();
    // The table binds each settings field of these six pages to its key. The lambda is the hook
    // the table runs while saving; when it fails, the save stops and GuardaConfiguracio returns
    // that failure.
    addSettingsFields(m_settings, {*m_general, *m_options, *m_report, *m_ftp, *m_bonus, *m_mail}, m_terminal, [this] {
        return applyCreditRate();
    });
}

TfrmConfiguracio::~TfrmConfiguracio() = default;

void TfrmConfiguracio::FormCreate()
{
    // The console is localised in the customer's language before the settings are loaded.
    Localitza(m_terminal.idiomaActual());
    CarregaConfiguracio();
    // Ten pixels from the top of the screen, centred across.
    if (QScreen *screen = QApplication::primaryScreen()) {
        // For example, on a 1920-pixel-wide screen the centre is at 960; with the dialog 842 wide,
        // x is 960 - 421 = 539, and y is the screen top plus 10.
        move(screen->geometry().center().x() - width() / 2, screen->geometry().top() + 10);
    }
    // The policy keys exist before anything is written into them.
    if (PolicyStore *store = m_terminal.platform().policies.get()) {
        // Each key that cannot be created is logged; the writes that follow report their own failures.
        std::ignore = proteccio::createPolicyKeys(*store);
    }
    // Nothing of an earlier customer survives a restart.
    BuidaCarpeta(m_desktopFolder);
    BuidaCarpeta(m_documentsFolder);
    // Only the documents folder is created again after emptying; the desktop folder is left as
    // BuidaCarpeta leaves it.
    QDir().mkpath(m_documentsFolder);
    // The restrictions' connection, and the retired watcher goes, if the database is there.
    if (QFileInfo(m_general->dirRuta->text()).isDir()) {
        if (!m_restrictions->reconnect()) {
            qCWarning(lcConsole) << "the allowed programs cannot be read at start-up";
        }
        m_restrictionStore->removeRetiredWatcher(m_terminal.controllerFolder());
    }
    // A sessions store that cannot be found may sit on a share that went away: let go of the
    // share, so that the sessions' upkeep connects it afresh.
    const QString sessionsFolder = m_general->dirSesionsGuardades->text();
    // Three things must hold: a sessions folder is set, a drive is set, and the store file is
    // absent. The folder text is used as a prefix, so it is expected to end with a separator.
    if (!sessionsFolder.trimmed().isEmpty() && !m_general->txtUnitat->text().trimmed().isEmpty() &&
        !QFileInfo::exists(sessionsFolder + QStringLiteral("dataSesions.mdb"))) {
        if (System *system = m_terminal.platform().system.get()) {
            // cleanPath drops a trailing separator and folds repeated ones before the share is
            // named.
            const Status unmapped = system->unmapShare(QDir::cleanPath(sessionsFolder));
            if (!unmapped) {
                qCWarning(lcConsole).noquote() << "cannot let go of the sessions share:" << unmapped.error();
            }
        }
    }
    // The saved-sessions store is looked for every ten seconds until it is found.
    m_sessions->TmConectaBDSesions->start();
    // The FTP list is purged once, in either mode, and the counters go up after it.
    m_sessions->TmEsborraSesions->start();
    // Either way the clock starts and the bar is placed; a policy store that cannot be written is
    // logged and told at the next opening.
    if (m_terminal.settings().readBool(keys::settings, keys::proteccio, true)) {
        std::ignore = m_proteccio->protect();
    } else {
        std::ignore = m_proteccio->unprotect();
    }
    // The mail component is part of this program here: nothing to register.
    m_terminal.platform().shell->skip(QStringLiteral("regsvr32 c:\\windows\\system32\\AOSMTP.dll"));
}

void TfrmConfiguracio::buildFrame()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    ArbreMenu = new QTreeWidget(this);
    ArbreMenu->setObjectName(QStringLiteral("ArbreMenu"));
    ArbreMenu->setHeaderHidden(true);
    ArbreMenu->setRootIsDecorated(false);
    ArbreMenu->setSelectionBehavior(QAbstractItemView::SelectRows);
    ArbreMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ArbreMenu->setFixedWidth(230);
    // Tree rows are added in the order of Pages, so row i matches page i in the stack built below.
    for (const PageDesign &page : Pages) {
        new QTreeWidgetItem(ArbreMenu, QStringList{QString::fromUtf8(page.treeItem)});
    }
    middle->addWidget(ArbreMenu);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildHeader());
    // The stack exists before buildPages, which fills it.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    buildPages();
    right->addWidget(PageControl1, 1);
    middle->addLayout(right, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(buildBottomBar());

    // A null current item, as when the tree is cleared, is ignored. Any other item is turned into
    // its row index.
    connect(ArbreMenu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) {
            ArbreMenuChanging(ArbreMenu->indexOfTopLevelItem(item));
        }
    });
    // Return in a field must never press a button: protecting or unprotecting restarts the computer.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // The fixed size matches the fixed 230-pixel tree and the page layouts.
    setFixedSize(842, 503);
}

void TfrmConfiguracio::buildPages()
{
    // The template lambda returns the pointer with its concrete type, so each typed member keeps
    // its page's API while m_pages holds the same page as a base pointer at its id.
    auto place = [this]<typename P>(ConsolePageId id, P *page) {
        m_pages[static_cast<size_t>(id)] = page;
        return page;
    };
    m_general = place(ConsolePageId::General, new GeneralPage(*this, this));
    m_options = place(ConsolePageId::Options, new OptionsPage(*this, this));
    m_counters = place(ConsolePageId::Counters, new CountersPage(*this, this));
    m_report = place(ConsolePageId::Report, new ReportPage(*this, this));
    m_sessions = place(ConsolePageId::Sessions, new SessionsPage(*this, this));
    m_ftp = place(ConsolePageId::Ftp, new FtpPage(*this, this));
    m_bonus = place(ConsolePageId::Bonus, new BonusPage(*this, this));
    m_mail = place(ConsolePageId::Mail, new MailPage(*this, this));
    m_version = place(ConsolePageId::Version, new VersionPage(*this, this));
    // The restrictions page reads the database folder through a getter at the moment it needs it,
    // so a later edit of the field is seen.
    m_restrictions = place(ConsolePageId::Restrictions,
        new RestrictionsPage(
            *this, *m_restrictionStore,
            [this] {
                return m_general->dirRuta->text();
            },
            this));
    m_windowTitles = place(ConsolePageId::WindowTitles, new WindowTitlesPage(*this, *m_restrictionStore, this));
    m_applicationsMenu = place(ConsolePageId::ApplicationsMenu, new ApplicationsMenuPage(*this, this));
    m_favouritesMenu = place(ConsolePageId::FavouritesMenu, new FavouritesMenuPage(*this, this));
    m_linkGroups = place(ConsolePageId::LinkGroups, new LinkGroupsPage(*this, this));
    m_linkButtons = place(ConsolePageId::LinkButtons, new LinkButtonsPage(*this, this));
    // Indexes that no module claimed get a PendingPage. Pages are added to the stack in index
    // order, so the stack index equals the ConsolePageId value.
    for (int i = 0; i < PageCount; ++i) {
        if (!m_pages[i]) {
            m_pages[i] = new PendingPage(*this, QLatin1String(Pages[i].name), i, this);
        }
        PageControl1->addWidget(m_pages[i]);
    }
}

QWidget *TfrmConfiguracio::buildHeader()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlCaption"));
    auto *header = new QHBoxLayout(panel);
    header->setContentsMargins(8, 4, 8, 4);
    header->setSpacing(2);
    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(QPixmap(QStringLiteral(":/art/console.png")));
    header->addWidget(icon);
    header->addSpacing(4);
    LCaption = consolewidgets::label(panel, QStringLiteral("LCaption"), QString());
    QFont captionFont = LCaption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(16);
    LCaption->setFont(captionFont);
    header->addWidget(LCaption, 1);

    Image2 =
        consolewidgets::pictureButton(panel, QStringLiteral("Image2"), QStringLiteral(":/art/consolehelp.png"), 28);
    connect(Image2, &QToolButton::clicked, this, &TfrmConfiguracio::Image2Click);
    header->addWidget(Image2);
    header->addSpacing(4);
    // The flags show the console in another language without touching the kiosk's.
    const std::array<std::pair<QToolButton **, const char *>, 5> flags{{
        {&imgSp, "imgSp"},
        {&imgAle, "imgAle"},
        {&imgIng, "imgIng"},
        {&imgFr, "imgFr"},
        {&imgPor, "imgPor"},
    }};
    // Flag i takes the code and hint of idiomes::languages()[i], so that list must hold at least
    // five languages, in the order of the table above.
    for (size_t i = 0; i < flags.size(); ++i) {
        const QString code = idiomes::languages()[i].code.toString();
        auto *flag = new QToolButton(panel);
        flag->setObjectName(QLatin1String(flags[i].second));
        // For a code "xx" the icon is ":/art/flag_xx.png".
        flag->setIcon(QIcon(QStringLiteral(":/art/flag_") + code + QStringLiteral(".png")));
        flag->setIconSize(QSize(24, 16));
        flag->setFixedSize(28, 22);
        flag->setAutoRaise(true);
        flag->setToolTip(idiomes::languages()[i].flagHint.toString());
        // Each flag captures its own code by value, so a click relocalises the console in that
        // language only.
        connect(flag, &QToolButton::clicked, this, [this, code] {
            Localitza(code);
        });
        header->addWidget(flag);
        *flags[i].first = flag;
    }
    return panel;
}

QWidget *TfrmConfiguracio::buildBottomBar()
{
    pnlBotons = new QWidget(this);
    pnlBotons->setObjectName(QStringLiteral("pnlBotons"));
    auto *bottom = new QHBoxLayout(pnlBotons);
    bottom->setContentsMargins(8, 4, 8, 6);
    // These labels act as links. QLabel has no clicked signal, so their clicks are wired through
    // onClick and FieldEvents.
    auto redLabel = [this](const QString &name, const QString &caption) {
        QLabel *l = consolewidgets::label(pnlBotons, name, caption);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        QPalette red = l->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(red);
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };
    imgApaga =
        consolewidgets::pictureButton(pnlBotons, QStringLiteral("imgApaga"), QStringLiteral(":/art/restart.png"), 24);
    lblApagaMakina = redLabel(QStringLiteral("lblApagaMakina"), QStringLiteral("Reiniciar el ordenador"));
    imgTancaPrograma = consolewidgets::pictureButton(
        pnlBotons, QStringLiteral("imgTancaPrograma"), QStringLiteral(":/art/exit.png"), 24);
    lblTancaAplicacio = redLabel(QStringLiteral("lblTancaAplicacio"), QStringLiteral("Cerrar el programa"));
    bottom->addWidget(imgApaga);
    bottom->addWidget(lblApagaMakina);
    bottom->addSpacing(16);
    bottom->addWidget(imgTancaPrograma);
    bottom->addWidget(lblTancaAplicacio);
    bottom->addStretch(1);
    btnProteger = new QPushButton(QStringLiteral("&Proteger Sistema"), pnlBotons);
    btnProteger->setObjectName(QStringLiteral("btnProteger"));
    btnDesproteger = new QPushButton(QStringLiteral("&Desproteger Sistema"), pnlBotons);
    btnDesproteger->setObjectName(QStringLiteral("btnDesproteger"));
    bottom->addWidget(btnProteger);
    bottom->addWidget(btnDesproteger);

    connect(imgApaga, &QToolButton::clicked, this, &TfrmConfiguracio::imgApagaClick);
    // Clicking the label does the same as the icon beside it.
    onClick(lblApagaMakina, [this] {
        imgApagaClick();
    });
    connect(imgTancaPrograma, &QToolButton::clicked, this, &TfrmConfiguracio::imgTancaProgramaClick);
    onClick(lblTancaAplicacio, [this] {
        imgTancaProgramaClick();
    });
    connect(btnProteger, &QPushButton::clicked, this, &TfrmConfiguracio::btnProtegerClick);
    connect(btnDesproteger, &QPushButton::clicked, this, &TfrmConfiguracio::btnDesprotegerClick);
    return pnlBotons;
}

void TfrmConfiguracio::showPage(int index)
{
    // An index outside the page range leaves the current page as it is.
    if (index < 0 || index >= PageCount) {
        return;
    }
    PageControl1->setCurrentIndex(index);
}

int TfrmConfiguracio::currentPage() const
{
    return PageControl1->currentIndex();
}

void TfrmConfiguracio::ArbreMenuChanging(int item)
{
    // The same range check as showPage; it also keeps the m_pages lookup below inside the array.
    if (item < 0 || item >= PageCount) {
        return;
    }
    showPage(item);
    if (QTreeWidgetItem *treeItem = ArbreMenu->topLevelItem(item)) {
        // The header caption is the tree row's text, which is already localised.
        LCaption->setText(treeItem->text(0));
    }
    // Each selection refreshes its page, so the page shows the current state and not the state
    // from its first showing.
    m_pages[item]->refresh();
}

void TfrmConfiguracio::CarregaConfiguracio()
{
    // The folders come from the platform configuration each time, not from the ini file.
    m_documentsFolder = m_terminal.platform().config.documentsFolder();
    m_desktopFolder = m_terminal.platform().config.desktopFolder();
    m_settings.load(m_terminal.settings().load());
    // Pages are told only after the whole table has been filled, so a page may read other pages'
    // fields in loaded().
    for (ConsolePage *page : m_pages) {
        page->loaded();
    }
}

Status TfrmConfiguracio::GuardaConfiguracio()
{
    IniFile file = m_terminal.settings();
    // The flag is cleared before each save, so it only tells whether applyCreditRate refused
    // during this save. That is how a refused price avoids a second, general error message.
    m_creditRateRefused = false;
    const Status saved = m_settings.save(file);
    if (!saved) {
        qCWarning(lcConsole).noquote() << "settings not saved:" << saved.error();
        // A refused price has said so already; anything else is a file that cannot be written.
        if (!m_creditRateRefused) {
            // The operator sees a general error only when the save failed for a reason other than
            // the price.
            m_terminal.consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_noguardat")));
        }
    }
    return saved;
}

// The table calls this during the save. For example, "abc" in the field does not parse, so the
// flag is set, the c_dura message is shown and the save stops. A number that parses becomes the
// bar's minutes per unit at once, when a bar exists.
Status TfrmConfiguracio::applyCreditRate()
{
    // The new price applies at once; a field that does not parse stops the save here.
    const auto minutes = Money::parse(m_general->txtDuracio->text());
    if (!minutes) {
        m_creditRateRefused = true;
        m_terminal.consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_dura")));
        return Status::failure(
            QStringLiteral("the minutes-per-unit field holds no number; the bonus settings were not saved"));
    }
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setMinutesPerUnit(*minutes);
    }
    return {};
}

bool TfrmConfiguracio::passwordIsSet() const
{
    return m_general->passwordIsSet();
}

bool TfrmConfiguracio::checkPassword(const QString &typed) const
{
    return m_general->checkPassword(typed);
}

bool TfrmConfiguracio::passwordFieldsDiffer() const
{
    return m_general->passwordFieldsDiffer();
}

std::optional<Money> TfrmConfiguracio::conversionFactor() const
{
    return Money::parse(m_options->txtConverion->text());
}

std::array<RestartSlot, 2> TfrmConfiguracio::restartSlots() const
{
    // Each slot pairs its checkbox with its time. The slot carries both even when unchecked, and
    // the caller decides what an unchecked slot means.
    return {RestartSlot{m_options->ckReinicia->isChecked(), m_options->calReinicia->time()},
        RestartSlot{m_options->ckReinicia1->isChecked(), m_options->calReinicia1->time()}};
}

std::optional<QDate> TfrmConfiguracio::nextReportDate() const
{
    // The text is parsed with the terminal's regional date format; text that does not parse gives
    // an empty optional.
    return m_terminal.regional().parseDate(m_report->txtDataSeguentEnviament->text());
}

bool TfrmConfiguracio::saveSessionOffered() const
{
    return m_general->CkMostrarGuardarSesion->isChecked();
}

QString TfrmConfiguracio::minimumToSave() const
{
    return m_general->txtMinimGuardar->text();
}

QString TfrmConfiguracio::sessionsFolder() const
{
    return m_general->dirSesionsGuardades->text();
}

QString TfrmConfiguracio::sessionValidity() const
{
    return m_general->txtValitMaxim->text();
}

QString TfrmConfiguracio::pricePerPrintedPage() const
{
    return m_general->txtDescontarImpresio->text();
}

QString TfrmConfiguracio::pricePerCd() const
{
    return m_general->txtDescontarGrabacio->text();
}

QString TfrmConfiguracio::minutesPerUnitText() const
{
    return m_general->txtDuracio->text();
}

QString TfrmConfiguracio::currency() const
{
    return m_options->txtMoneda->text();
}

// The folder always ends with a slash: "C:/data" becomes "C:/data/", and "C:/data/" is returned
// unchanged.
QString TfrmConfiguracio::databaseFolder() const
{
    QString folder = m_general->dirRuta->text();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

int TfrmConfiguracio::reportPeriodIndex() const
{
    return m_report->reportPeriodIndex();
}

counters::ReportSettings TfrmConfiguracio::reportSettings() const
{
    counters::ReportSettings settings;
    settings.recipient = m_report->txtDireccionDestinatario->text();
    settings.sender = m_report->txtDireccionRemitente->text();
    settings.subject = m_report->txtAsumpte->text();
    // The copy addresses keep the order of the report page's copy fields, empty ones included.
    for (const QLineEdit *copy : m_report->txtcopia) {
        settings.copies.append(copy->text());
    }
    settings.lastDate = m_report->txtDataUltimEnviament->text();
    settings.nextDate = m_report->txtDataSeguentEnviament->text();
    settings.periodIndex = m_report->reportPeriodIndex();
    settings.server = m_mail->txtMailServerAddr->text();
    settings.user = m_mail->txtMailUserName->text();
    settings.password = m_mail->txtMailPassword->text();
    settings.accountSender = m_mail->txtMailRemitente->text();
    return settings;
}

void TfrmConfiguracio::recordReportSent(const QDate &today)
{
    // The report page moves its dates first, so the save below writes the new schedule. A failed
    // save is only logged here, because GuardaConfiguracio has already told the operator.
    m_report->reportSent(today);
    if (const Status saved = GuardaConfiguracio(); !saved) {
        qCWarning(lcConsole).noquote() << "the report's new dates were not saved:" << saved.error();
    }
}

BonusSettings TfrmConfiguracio::bonusSettings() const
{
    return m_bonus->bonusSettings();
}

void TfrmConfiguracio::onEnter(QWidget *field, std::function<void()> handler)
{
    m_events.onEnter(field, std::move(handler));
}

void TfrmConfiguracio::onLeave(QWidget *field, std::function<void()> handler)
{
    m_events.onLeave(field, std::move(handler));
}

void TfrmConfiguracio::onClick(QWidget *label, std::function<void()> handler)
{
    m_events.onClick(label, std::move(handler));
}

QString TfrmConfiguracio::message(const QString &key) const
{
    // Only texts kept by the last Localitza are available here.
    return m_texts.value(key);
}

void TfrmConfiguracio::Localitza(const QString &code)
{
    // localise applies the language file to this form's widgets and returns the texts it keeps for
    // later use.
    m_texts = localise(this, formTexts(FormId::Configuracio), m_terminal.controllerFolder(), code);
    // Captions joined from a text and another page's field.
    m_general->lblDuracio->setText(
        muntats::durationLabel(m_texts.value(QStringLiteral("lblDuracio")), m_options->txtMoneda->text()));
    for (ConsolePage *page : m_pages) {
        page->localise(m_texts);
    }
}

void TfrmConfiguracio::FormShow()
{
    // Settings are loaded before localising, so the duration caption is built with the loaded
    // currency.
    CarregaConfiguracio();
    Localitza(m_terminal.idiomaActual());
    // The tree is the only way between pages: the page control has no tab headers to hide.
    if (QTreeWidgetItem *first = ArbreMenu->topLevelItem(0)) {
        // Making row 0 current emits currentItemChanged only if another row was current.
        ArbreMenu->setCurrentItem(first);
    }
    // The explicit call covers the case where row 0 was already current, when no signal would
    // come.
    ArbreMenuChanging(0);
    m_terminal.closeStartMenu();
    // The watches stop while the console is open, so they cannot close the operator's windows.
    switchWatches(false);
    for (ConsolePage *page : m_pages) {
        page->shown();
    }
    setFocus();
    // A lock-down that could not be applied or lifted is the operator's to know, once the
    // console is up.
    if (m_proteccio->takeUnreportedFailure()) {
        // The zero-delay timer shows the warning after the show event has finished, over the
        // console that is now visible.
        QTimer::singleShot(0, this, [this] {
            m_terminal.consoleAsistent().show(MessageKind::Warning, message(QStringLiteral("c_proteccio")));
        });
    }
}

void TfrmConfiguracio::done(int result)
{
    // FormClose runs before the base class closes the dialog, so the fields are saved while the
    // console still exists as shown.
    FormClose();
    QDialog::done(result);
}

void TfrmConfiguracio::FormClose()
{
    // However the console closes, password fields that differ change nothing, and say so.
    if (passwordFieldsDiffer()) {
        // The message is shown, and GuardaConfiguracio still runs below.
        m_terminal.consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_10")));
    }
    // A failed save is logged and shown to the operator by GuardaConfiguracio.
    std::ignore = GuardaConfiguracio();
    // Pages are told they are closed after the save, so they see the saved state.
    for (ConsolePage *page : m_pages) {
        page->closed();
    }
    // The watches run while the console is closed only on a protected terminal.
    switchWatches(m_terminal.settings().readBool(keys::settings, keys::proteccio, true));
}

void TfrmConfiguracio::switchWatches(bool on)
{
    // Both timers are switched together, so watchesRunning reports true only when both are active.
    for (QTimer *timer : {m_processWatch->MiraProcesos, m_windowWatch->TmTancaFinestres}) {
        if (on) {
            timer->start();
        } else {
            timer->stop();
        }
    }
    qCInfo(lcConsole) << "watches" << (on ? "running" : "stopped");
}

bool TfrmConfiguracio::watchesRunning() const
{
    // If only one timer is active, this returns false.
    return m_processWatch->MiraProcesos->isActive() && m_windowWatch->TmTancaFinestres->isActive();
}

void TfrmConfiguracio::showEvent(QShowEvent *event)
{
    // FormShow runs before the base class's show handling, so the fields and caption are filled
    // before the first paint.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmConfiguracio::Image2Click()
{
    // The help follows the customer's language, whatever flag the console was shown with.
    const idiomes::Language *language = idiomes::language(m_terminal.idiomaActual());
    // A language code that idiomes does not know opens no help.
    if (!language) {
        return;
    }
    // The terminal resolves a path such as "ajudaconfiguracio/<helpFolder>/index.htm" against its
    // own folder.
    const QString page = m_terminal.path(
        QStringLiteral("ajudaconfiguracio/") + language->helpFolder.toString() + QStringLiteral("/index.htm"));
    Platform &platform = m_terminal.platform();
    // The shell logs a program that cannot start; the operator may try again.
    std::ignore = startBrowser(platform, {page});
}

void TfrmConfiguracio::imgApagaClick()
{
    // Nothing of the watchdog is held, so there are no handles to release.
    m_terminal.restartAfterDelay();
}

void TfrmConfiguracio::imgTancaProgramaClick()
{
    // Nothing of the watchdog is held, so there are no handles to release.
    m_terminal.endProgram();
}

void TfrmConfiguracio::btnProtegerClick()
{
    // The text passed with the switch is the localised c_10 message.
    m_proteccio->switchTo(true, *this, message(QStringLiteral("c_10")));
}

void TfrmConfiguracio::btnDesprotegerClick()
{
    // Unprotecting passes the localised c_11 message.
    m_proteccio->switchTo(false, *this, message(QStringLiteral("c_11")));
}

} // namespace tavolin
