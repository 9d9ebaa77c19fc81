#include "kiosk/MenuPrincipal.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "common/DateTime.h"
#include "common/ProgramNames.h"
#include "common/SettingsKeys.h"
#include "common/funcions.h"
#include "data/CreaCampsiTaules.h"
#include "data/Database.h"
#include "kiosk/Asistent.h"
#include "kiosk/AvisMode.h"
#include "kiosk/Bonificacio.h"
#include "kiosk/CoinAcceptor.h"
#include "kiosk/ControlImpresio.h"
#include "kiosk/Credit.h"
#include "kiosk/IdlePresentation.h"
#include "kiosk/InfoHappyHour.h"
#include "kiosk/Password.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

Q_LOGGING_CATEGORY(lcKiosk, "tavolin.kiosk")
Q_LOGGING_CATEGORY(lcCoins, "tavolin.coins")

namespace tavolin {

namespace {

bool isAccessFileAt(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && Database::isAccessFile(file.read(100));
}

constexpr int WindowCloseWaitMsecs = 300;
constexpr int StartButtonPixelSize = 15;
constexpr int StartButtonSmallestPixelSize = 10;
constexpr int ClockPanelWidth = 164;
// The ended programs get this long to be gone before their files are deleted; past the process
// table's grace time they have been killed.
constexpr int ProgramsEndWaitMsecs = 2000;

// Programs that survive the end of a session (compared without ".exe", in lower case).
const char *const KeptPrograms[] = {
    "tavolin.exe", "wscntfy.exe", "fetchvane.exe", "controltavolin.exe", "explorer.exe"};

QToolButton *picture(QWidget *parent, const char *name, const char *icon, int left, int width)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(width, 24));
    button->setGeometry(left, 1, width, 24);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// The fixed list, and the kiosk user's own session programs, which the user scope reaches.
programnames::ProgramList keptPrograms(const PlatformConfig &config)
{
    programnames::ProgramList kept;
    for (const char *name : KeptPrograms) {
        kept.add(QLatin1String(name));
    }
    kept.add(config.sessionPrograms());
    return kept;
}

// The audit line of a wipe: counts only, no file names.
// Profiles are set aside at once and deleted afterwards (see reportProfileRemoval).
QString wipeSummary(const WipeTally &folders, const WipeTally &profiles)
{
    return QStringLiteral("emptied %1 folders (%2 items), set aside %3 browser profiles to delete (%4 items "
                          "removed); could not remove %5 items, refused %6 paths")
        .arg(folders.folders)
        .arg(folders.removed)
        .arg(profiles.folders)
        .arg(profiles.removed)
        .arg(folders.failed + profiles.failed)
        .arg(folders.refused + profiles.refused);
}

// Lives on the interface thread, made by its first call there; never freed, so that a deletion
// that ends after the bar has gone still finds it.
QObject *profileReportReceiver()
{
    static QObject *const receiver = new QObject;
    return receiver;
}

// The audit line of a background deletion of profiles. It comes on the removal's thread and is
// logged on the interface thread, like every other audit line.
void reportProfileRemoval(const FolderWipeCounts &counts)
{
    QMetaObject::invokeMethod(
        profileReportReceiver(),
        [counts] {
            qCInfo(lcCoins).noquote() << QStringLiteral("browser profiles deleted: %1 items; could not remove %2 items")
                                             .arg(counts.removed)
                                             .arg(counts.failed);
        },
        Qt::QueuedConnection);
}

void addReport(WipeTally &tally, const QString &folder, const FolderCleanReport &report)
{
    if (report.refused) {
        ++tally.refused;
        return;
    }
    if (QFileInfo(folder).isDir()) {
        ++tally.folders;
    }
    tally.removed += report.removed;
    tally.failed += report.failed;
}

bool isKeptWindow(const QString &title)
{
    const QString t = title.trimmed().toLower();
    return t.isEmpty() || t == QLatin1String("tavolin") || t == QLatin1String("frmcontrolat") ||
        t == QLatin1String("controltavolin");
}

} // namespace

TfrmMenuPrincipal::TfrmMenuPrincipal(Terminal &terminal)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_terminal(terminal)
    , m_presentation(std::make_unique<IdlePresentation>(terminal, *this))
{
    setObjectName(QStringLiteral("frmMenuPrincipal"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    resize(988, BarHeight);

    imgBarraDeTaskes = new QLabel(this);
    imgBarraDeTaskes->setObjectName(QStringLiteral("imgBarraDeTaskes"));
    imgBarraDeTaskes->setPixmap(QPixmap(QStringLiteral(":/art/bar.png")));
    imgBarraDeTaskes->setScaledContents(true);

    btnInici = new QPushButton(QStringLiteral("Inicio"), this);
    btnInici->setObjectName(QStringLiteral("btnInici"));
    btnInici->setGeometry(0, 0, 105, 25);
    btnInici->setIcon(QIcon(QStringLiteral(":/art/start.png")));
    btnInici->setFocusPolicy(Qt::NoFocus);
    QFont startFont(QStringLiteral("Tahoma"));
    startFont.setBold(true);
    startFont.setPixelSize(StartButtonPixelSize);
    btnInici->setFont(startFont);

    imgAyuda = picture(this, "imgAyuda", ":/art/help.png", 113, 24);
    imgCarpetaTreball = picture(this, "imgCarpetaTreball", ":/art/folder.png", 144, 24);
    imgIexplore = picture(this, "imgIexplore", ":/art/browser.png", 176, 24);
    imgVol = picture(this, "imgVol", ":/art/volume.png", 208, 25);

    GifHappyHour = new QLabel(this);
    GifHappyHour->setObjectName(QStringLiteral("GifHappyHour"));
    GifHappyHour->setGeometry(640, 0, 300, 37);
    m_happyHourMovie = new QMovie(QStringLiteral(":/art/happyhour.gif"), QByteArray(), this);
    GifHappyHour->setMovie(m_happyHourMovie);
    GifHappyHour->hide();

    imgTemps = new QLabel(this);
    imgTemps->setObjectName(QStringLiteral("imgTemps"));
    imgTemps->setPixmap(QPixmap(QStringLiteral(":/art/clockpanel.png")));

    lblTempsRestant = new QLabel(m_credit.label(), this);
    lblTempsRestant->setObjectName(QStringLiteral("lblTempsRestant"));
    lblTempsRestant->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont timeFont(QStringLiteral("Tahoma"));
    timeFont.setBold(true);
    timeFont.setPixelSize(19);
    lblTempsRestant->setFont(timeFont);
    lblTempsRestant->setStyleSheet(QStringLiteral("color: black;"));

    lblHora = new QLabel(QStringLiteral("00:00"), this);
    lblHora->setObjectName(QStringLiteral("lblHora"));
    lblHora->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont hourFont(QStringLiteral("Tahoma"));
    hourFont.setPixelSize(12);
    lblHora->setFont(hourFont);
    lblHora->setStyleSheet(QStringLiteral("color: white;"));
    placeClockLabels(-1);

    auto timer = [this](const char *name, int interval) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        return t;
    };
    TmHora = timer("TmHora", 1000);
    TmImpresio = timer("TmImpresio", 10000);
    TmMostraFormularis = timer("TmMostraFormularis", 1000);
    TmMostraPresentacio_ = timer("TmMostraPresentacio_", 20000);
    TmHoraDiaria = timer("TmHoraDiaria", 10000);
    // A tick may wait in a modal window (the one-minute balloon, the console opened by the
    // service code) while the clock must go on. Qt never fires a timer again while its own
    // timeout handler runs, so the tick runs from a queued call instead, which nested event
    // loops deliver. A call still queued when the clock stops is dropped.
    connect(
        TmHora, &QTimer::timeout, this,
        [this]() {
            if (TmHora->isActive()) {
                TmHoraTimer();
            }
        },
        Qt::QueuedConnection);
    connect(TmMostraFormularis, &QTimer::timeout, this, &TfrmMenuPrincipal::TmMostraFormularisTimer);
    connect(TmHoraDiaria, &QTimer::timeout, this, &TfrmMenuPrincipal::TmHoraDiariaTimer);
    connect(TmMostraPresentacio_, &QTimer::timeout, this, &TfrmMenuPrincipal::TmMostraPresentacio_Timer);
    connect(TmImpresio, &QTimer::timeout, this, &TfrmMenuPrincipal::TmImpresioTimer);
    TmMostraPresentacio_->start();
    TmHoraDiaria->start();

    connect(btnInici, &QPushButton::clicked, this, &TfrmMenuPrincipal::btnIniciClick);
    connect(imgAyuda, &QToolButton::clicked, this, &TfrmMenuPrincipal::imgAyudaClick);
    connect(imgCarpetaTreball, &QToolButton::clicked, this, &TfrmMenuPrincipal::imgCarpetaTreballClick);
    connect(imgIexplore, &QToolButton::clicked, this, &TfrmMenuPrincipal::imgIexploreClick);
    connect(imgVol, &QToolButton::clicked, this, &TfrmMenuPrincipal::imgVolClick);

    Platform &platform = m_terminal.platform();
    m_acceptor = std::make_unique<CoinAcceptor>(
        *platform.serial, *platform.clock, m_terminal.settings(), platform.config.coinFrame());
    connect(m_acceptor.get(), &CoinAcceptor::lineFailed, this, &TfrmMenuPrincipal::MonederError);
}

TfrmMenuPrincipal::~TfrmMenuPrincipal() = default;

void TfrmMenuPrincipal::placeClockLabels(int screenWidth)
{
    int timeLeft = 804;
    int hourLeft = 980;
    if (screenWidth == 1024) {
        timeLeft = 800;
        hourLeft = 980;
    } else if (screenWidth == 800) {
        timeLeft = 560;
        hourLeft = 740;
    }
    // The remaining time is right-justified, ending just before the time of day.
    lblTempsRestant->setGeometry(timeLeft, 0, hourLeft - 10 - timeLeft, BarHeight);
    lblHora->setGeometry(hourLeft, 0, 40, BarHeight);
}

void TfrmMenuPrincipal::placeBar(bool docked)
{
    // A bar already out of sight stays where start-up left it.
    if (!docked && m_placed && !m_docked) {
        return;
    }
    m_placed = true;
    m_docked = docked;
    if (docked) {
        setGeometry(placement());
    } else {
        setGeometry(-2000, -500, width(), BarHeight);
    }
}

void TfrmMenuPrincipal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The background fills the bar and the clock panel keeps to its right end at every width.
    imgBarraDeTaskes->setGeometry(0, 0, width(), BarHeight);
    imgTemps->setGeometry(width() - ClockPanelWidth, 0, ClockPanelWidth, BarHeight);
}

void TfrmMenuPrincipal::FormCreate()
{
    Platform &platform = m_terminal.platform();
    Shell &shell = *platform.shell;
    // The runtime libraries are part of this installation: nothing to copy from a CD.
    for (const char *copy :
        {"xcopy d:\\~TAVO~\\fce16.dll c:\\WINDOWS\\ /r /y", "xcopy d:\\~TAVO~\\fce32.dll c:\\WINDOWS\\ /r /y",
            "xcopy d:\\~TAVO~\\AOSMTP.dll c:\\WINDOWS\\SYSTEM32\\ /r /y",
            "xcopy d:\\~TAVO~\\QTINTF.dll c:\\WINDOWS\\SYSTEM32\\ /r /y"}) {
        shell.skip(QLatin1String(copy));
    }
    ReiniciPendent = 0;
    // The update account, written at every start; the file holds a password.
    IniFile ftp = m_terminal.configFtp();
    ftp.setPrivate(true);
    // A failed write is logged by the accessor; the updater then keeps its previous account.
    std::ignore = ftp.writeString(keys::settings, keys::servidor, platform.config.updateServer());
    std::ignore = ftp.writeString(keys::settings, keys::usuari, platform.config.updateUser());
    std::ignore = ftp.writeString(keys::settings, keys::contrasenya, platform.config.updatePassword());
    CarregaIdioma();
    if (QScreen *screen = QApplication::primaryScreen()) {
        placeClockLabels(screen->geometry().width());
    }
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    stopClock();
    TmMostraFormularis->stop();
    const IniFile settings = m_terminal.settings();
    const QString duraText = settings.readString(keys::settings, keys::dura, QStringLiteral("0"));
    m_minutesPerUnit = Money::parse(duraText).value_or(Money());
    if (!hasPrice()) {
        qCWarning(lcKiosk).noquote() << "no price: \"dura\" reads" << duraText;
    }
    m_portName = settings.readString(keys::settings, keys::COM, QStringLiteral("COM1"));
    idiomaActual = settings.readString(keys::settings, keys::idioma, QStringLiteral("esp"));
    Ruta = settings.readString(keys::settings, keys::ruta, m_terminal.path(QStringLiteral("BD")));
    DirSesionsGuardades = settings.readString(keys::settings, keys::dirsesionsguardades, QString());
    placeBar(settings.readInteger(keys::settings, keys::proteccio, 0) != 0);
    if (!Ruta.endsWith(QLatin1Char('/'))) {
        Ruta += QLatin1Char('/');
    }
    if (!DirSesionsGuardades.endsWith(QLatin1Char('/'))) {
        DirSesionsGuardades += QLatin1Char('/');
    }
    SenseBaseDades = 0;
    if (!QFileInfo::exists(Ruta + QStringLiteral("data.mdb"))) {
        qCWarning(lcKiosk) << "no data.mdb in" << Ruta << "- asking for the database folder";
        SenseBaseDades = -1;
        m_terminal.askDatabaseFolder();
        m_terminal.endProgram();
    }
    if (SenseBaseDades == 0) {
        PreparaTerminal();
    }
    shell.skip(QStringLiteral("attrib +h -r -a -s ") + m_terminal.controllerFolder());
    shell.skip(QStringLiteral("attrib +h -r -a -s ") + Ruta + QStringLiteral("data.mdb"));
    shell.skip(QStringLiteral("attrib +h -r -a -s ") + DirSesionsGuardades + QStringLiteral("dataSesions.mdb"));
}

void TfrmMenuPrincipal::PreparaTerminal()
{
    // A failing step skips the steps after it and is reported, except the coin acceptor and the
    // restored credit: paid time and coins must outlive a broken database, so they are opened and
    // restored whatever failed, before the message waits for the operator (a coin inserted
    // meanwhile is read and credited by the first tick).
    QString failedStep;
    QString failure;
    QString failureMessage = QStringLiteral("mp_8");
    // Bring data.mdb up to the current layout.
    if (const Result<Database> upgraded = CreaCampsiTaules(Ruta); !upgraded) {
        failedStep = QStringLiteral("the database upgrade");
        failure = upgraded.error();
        // An Access file in its place has a message of its own: the operator must swap the file.
        if (isAccessFileAt(Ruta + QStringLiteral("data.mdb"))) {
            failureMessage = QStringLiteral("mp_14");
        }
    } else {
        CarregaIdioma();
        // The price stays as minutes per unit; credit is worked out from it exactly.
        // The print monitor: every job on the terminal's queues arrives held and waits for its charge.
        if (PrintSpooler *spooler = m_terminal.platform().spooler.get(); spooler && !Monitor) {
            Monitor = new TPBPrintersMonitor(*spooler, this);
            m_printCharging = new PrintCharging(m_terminal, *this, *Monitor);
            connect(Monitor, &TPBPrintersMonitor::OnNewJob, this, &TfrmMenuPrincipal::ControlaTreball);
            connect(Monitor, &TPBPrintersMonitor::OnJobChange, this, &TfrmMenuPrincipal::ControlaTreball);
            connect(Monitor, &TPBPrintersMonitor::OnJobComplete, this, &TfrmMenuPrincipal::ControlaTreball);
            Monitor->setActive(true);
        }
        // No taskbar entry.
        if (WindowSystem *windows = m_terminal.platform().windows.get()) {
            // A taskbar entry left over only shows the bar's title; the bar works either way.
            std::ignore = windows->hideFromTaskbar(winId());
        }
        // A docked bar keeps its docked place.
        if (!m_docked) {
            move(x(), 695);
            resize(1024, height());
        }
    }
    // The coin acceptor. A port that cannot be opened is reported, and tried again every few
    // seconds.
    const Status opened = m_acceptor->open(m_terminal.platform().config.serialDevice(m_portName));
    if (!opened && failedStep.isEmpty()) {
        failedStep = QStringLiteral("opening the coin acceptor");
        failure = opened.error();
    }
    // The remaining time of an interrupted session, and the coins read before the interruption
    // that no tick credited yet. Restored credit is that customer's session going on: when it
    // runs out, their programs and files must go like any other session's.
    setRemainingTime(m_terminal.settings().readTime(keys::settings, keys::tempsRestant, 0));
    clearTracesAtStart();
    SesioOberta = hasCredit() ? -1 : 0;
    m_acceptor->takeBackRecorded();
    if (!failedStep.isEmpty()) {
        qCWarning(lcKiosk).noquote() << "start-up failed at" << failedStep << ":" << failure;
        m_terminal.asistent().setTitle(QStringLiteral("Tavolin"));
        m_terminal.asistent().show(MessageKind::Error, message(failureMessage));
    }
}

void TfrmMenuPrincipal::CarregaIdioma()
{
    m_messages =
        localise(this, formTexts(FormId::MenuPrincipal), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    m_terminal.asistent().setButtonTexts(m_messages.value(QStringLiteral("btnOk")),
        m_messages.value(QStringLiteral("btnYes")), m_messages.value(QStringLiteral("btnNo")));
    fitStartButtonText();
}

void TfrmMenuPrincipal::fitStartButtonText()
{
    // The start button keeps its place on the bar; a longer word gets a smaller type instead.
    QFont startFont = btnInici->font();
    for (int size = StartButtonPixelSize; size >= StartButtonSmallestPixelSize; --size) {
        startFont.setPixelSize(size);
        btnInici->setFont(startFont);
        if (btnInici->sizeHint().width() <= btnInici->width()) {
            break;
        }
    }
}

QString TfrmMenuPrincipal::message(const QString &key) const
{
    return m_messages.value(key);
}

void TfrmMenuPrincipal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shown = true;
    FormShow();
}

void TfrmMenuPrincipal::FormShow()
{
    CarregaIdioma();
    lblTempsRestant->setText(m_credit.label());
    if (ConsoleSettings *console = m_terminal.console()) {
        const auto due = console->nextReportDate();
        if (!due) {
            // An unreadable next-report date ends the showing here.
            return;
        }
        if (*due <= m_terminal.platform().clock->today()) {
            m_terminal.countersReportDueTest();
        }
    }
    for (QToolButton *button : {imgAyuda, imgCarpetaTreball, imgIexplore, imgVol}) {
        button->setEnabled(false);
    }
}

void TfrmMenuPrincipal::closeEvent(QCloseEvent *event)
{
    refuseCloseUnlessEnding(event, m_terminal);
}

void TfrmMenuPrincipal::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The happy-hour picture takes no clicks of its own: they arrive here.
    if (GifHappyHour->isVisible() && GifHappyHour->geometry().contains(event->position().toPoint())) {
        GifHappyHourClick();
        return;
    }
    FormClick();
}

void TfrmMenuPrincipal::MonederError(const QString &)
{
    m_terminal.asistent().setTitle(QStringLiteral("Tavolin"));
    m_terminal.asistent().show(MessageKind::Error, message(QStringLiteral("mp_11")));
}

void TfrmMenuPrincipal::setMinutesPerUnit(Money minutes)
{
    m_minutesPerUnit = minutes;
    m_terminal.updateOutOfServiceNotice();
}

void TfrmMenuPrincipal::setRemainingTime(qint64 msecs)
{
    m_credit.set(msecs);
    lblTempsRestant->setText(m_credit.label());
}

void TfrmMenuPrincipal::addTime(qint64 msecs)
{
    m_credit.add(msecs);
    lblTempsRestant->setText(m_credit.label());
    saveRemainingTime();
}

void TfrmMenuPrincipal::ControlaTreball(const TPBJobInformation &job)
{
    if (m_printCharging) {
        m_printCharging->ControlaTreball(job);
    }
}

void TfrmMenuPrincipal::TmImpresioTimer()
{
    if (m_printCharging) {
        m_printCharging->TmImpresioTimer();
    }
}

void TfrmMenuPrincipal::startClock()
{
    m_credit.start(m_terminal.platform().clock->monotonicMsecs());
    TmHora->start();
}

void TfrmMenuPrincipal::stopClock()
{
    TmHora->stop();
    m_credit.stop();
}

void TfrmMenuPrincipal::setWindowKeeper(bool on)
{
    if (on) {
        TmMostraFormularis->start();
    } else {
        TmMostraFormularis->stop();
    }
}

void TfrmMenuPrincipal::setIdlePresentation(bool on)
{
    if (on) {
        TmMostraPresentacio_->start();
    } else {
        TmMostraPresentacio_->stop();
    }
}

QString TfrmMenuPrincipal::remainingLabel() const
{
    return lblTempsRestant->text();
}

void TfrmMenuPrincipal::endSessionNow()
{
    setRemainingTime(0);
    TancaSesio();
}

void TfrmMenuPrincipal::showHappyHour(bool on)
{
    GifHappyHour->setVisible(on);
    if (on) {
        m_happyHourMovie->start();
    } else {
        m_happyHourMovie->stop();
    }
}

void TfrmMenuPrincipal::LlegeixMoneder()
{
    Platform &platform = m_terminal.platform();
    // Whatever has arrived is read and recorded; complete messages are taken one per tick.
    m_acceptor->poll();
    const std::optional<CoinMessage> coin = m_acceptor->takeMessage();
    if (!coin) {
        return;
    }
    ConsoleSettings *console = m_terminal.console();

    if (console && !console->documentsFolder().isEmpty()) {
        QDir().mkpath(console->documentsFolder());
    }
    // Nothing is credited while the out-of-service notice shows.
    TfrmAvisMode *notice = m_terminal.avisMode();
    if (notice && notice->isVisible()) {
        qCInfo(lcCoins) << "message with count" << coin->count << "while the out-of-service notice shows: not credited";
        (void)m_acceptor->settle();
    } else {
        // A running presentation closes; with a slide show, the service code does nothing else.
        if (m_presentation->closeForCoin(coin->isServiceCode())) {
            (void)m_acceptor->settle();
            return;
        }
        IniFile settings = m_terminal.settings();
        const Regional &regional = m_terminal.regional();
        // The credit, the takings and the settled message go to disk in one write.
        QList<IniFile::Change> credited;
        // A session begins.
        if (!hasCredit() && !coin->isServiceCode()) {
            // A new customer never gets the browser profile of one whose time ran out unended.
            platform.browserProfiles.beginSession();
            credited.append({keys::settings, keys::contaconexions,
                QString::number(settings.readInteger(keys::settings, keys::contaconexions, 0) + 1)});
        }
        // Money, bonus and credit.
        const std::optional<Money> factor = console ? console->conversionFactor() : Money::parse(QStringLiteral("1"));
        const BonusSettings bonus = console ? console->bonusSettings() : BonusSettings();
        const qint64 timeOfDay = platform.clock->now().time().msecsSinceStartOfDay();
        const CoinCredit credit = computeCredit(*coin, factor, m_minutesPerUnit, bonus, timeOfDay);
        for (const QString &key : {keys::imptotal, keys::impparcial}) {
            const Money before =
                Money::parse(settings.readString(keys::settings, key, QStringLiteral("0"))).value_or(Money());
            credited.append({keys::settings, key, (before + credit.amount).toString(regional)});
        }
        m_credit.add(credit.creditMsecs);
        lblTempsRestant->setText(m_credit.label());
        credited.append({keys::settings, keys::tempsRestant, lblTempsRestant->text()});
        (void)m_acceptor->settle(credited);
        if (!coin->isServiceCode()) {
            RutaSo = m_terminal.path(QStringLiteral("SO/s7.wav"));
            platform.sound->play(RutaSo);
        }
        if (m_credit.aboveOneMinute()) {
            m_terminal.asistent().close();
        }
        if (!coin->isServiceCode()) {
            qCInfo(lcCoins).noquote() << "coin credited: count" << coin->count << "amount"
                                      << credit.amount.toString(regional) << "credit"
                                      << datetime::formatHms(credit.creditMsecs) << "remaining"
                                      << lblTempsRestant->text() << "sessions"
                                      << settings.readString(keys::settings, keys::contaconexions) << "total"
                                      << settings.readString(keys::settings, keys::imptotal) << "partial"
                                      << settings.readString(keys::settings, keys::impparcial);
        }
    }
    if (!coin->isServiceCode()) {
        SesioOberta = -1;
        return;
    }
    // The service code.
    SesioOberta = 0;
    if (!console) {
        return;
    }
    if (console->isShowing()) {
        qCInfo(lcCoins) << "service code while the console is open: ignored";
        return;
    }
    if (!console->passwordIsSet()) {
        openConsole();
        return;
    }
    TPasswordDlg dialog;
    localise(&dialog, formTexts(FormId::PasswordDlg), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    dialog.exec();
    const QString typed = dialog.txtPassword->text();
    if (console->checkPassword(typed)) {
        openConsole();
    } else {
        qCWarning(lcCoins) << "wrong console password";
    }
}

void TfrmMenuPrincipal::openConsole()
{
    TmMostraPresentacio_->stop();
    TmMostraFormularis->stop();
    m_terminal.console()->runModal();
    TmMostraPresentacio_->start();
    TmMostraFormularis->start();
}

void TfrmMenuPrincipal::TmHoraTimer()
{
    Platform &platform = m_terminal.platform();
    LlegeixMoneder();
    ControlaMenus();
    // Real time is counted down.
    const CreditClock::TickResult tick = m_credit.tick(platform.clock->monotonicMsecs());
    if (hasCredit()) {
        if (platform.lock) {
            // Switching a known switch off only lets go of grabs, which cannot fail.
            std::ignore = platform.lock->set(LockSwitch::noRButton, false);
        }
        TmMostraFormularisTimer();
    }
    lblTempsRestant->setText(m_credit.label());
    saveRemainingTime();
    // Each warning fires once when its mark is reached or passed, even on a late tick. A tick
    // that passes both gives both, the sound first: the balloon waits for the customer.
    if (tick.thirtySeconds) {
        RutaSo = m_terminal.path(QStringLiteral("SO/s1.wav"));
        platform.sound->play(RutaSo);
    }
    if (tick.oneMinute) {
        m_terminal.asistent().setTitle(QStringLiteral("Tavolin"));
        m_terminal.asistent().show(MessageKind::Information, message(QStringLiteral("mp_13")));
    }
    lblTempsRestant->setStyleSheet(
        m_credit.isRed() ? QStringLiteral("color: rgb(255, 0, 0);") : QStringLiteral("color: black;"));
    QFont f = lblTempsRestant->font();
    f.setPointSize(13);
    lblTempsRestant->setFont(f);
    if (!hasCredit() && SesioOberta) {
        ControlaMenus();
        SesioOberta = 0;
        TancaSesio();
    }
    if (!hasCredit()) {
        m_terminal.asistent().close();
    }
}

void TfrmMenuPrincipal::ControlaMenus()
{
    const bool credit = hasCredit();
    for (QToolButton *button : {imgAyuda, imgCarpetaTreball, imgIexplore, imgVol}) {
        button->setEnabled(credit);
    }
    m_terminal.controlaMenus(credit);
}

void TfrmMenuPrincipal::TancaSesio()
{
    Platform &platform = m_terminal.platform();
    m_credit.clear();
    lblTempsRestant->setText(m_credit.label());
    ControlaMenus();
    // End every program of the customer's that is not on the keep list.
    const programnames::ProgramList kept = keptPrograms(platform.config);
    const QList<ProcessInfo> processes = platform.processes->snapshot();
    QList<ProcessInfo> ending;
    for (const ProcessInfo &process : processes) {
        if (kept.contains(process.programName, process.nameCut)) {
            continue;
        }
        // A program that ended by itself meanwhile is no failure.
        const Status ended = platform.processes->terminate(process);
        if (ended) {
            ending.append(process);
        } else if (ended.kind() != ErrorKind::Gone) {
            qCWarning(lcKiosk).noquote() << "could not end" << process.pid << process.executableName << ended.error();
        }
    }
    // The customer's dialogs and menus close.
    m_terminal.closeCustomerForms();
    TmMostraPresentacio_->start();
    // Windows left over are asked to close; the kiosk's own windows and kept titles stay.
    if (WindowSystem *windows = platform.windows.get()) {
        const qint64 self = QCoreApplication::applicationPid();
        for (const TopLevelWindow &window : windows->topLevelWindows()) {
            if (!window.visible || window.pid == self || isKeptWindow(window.title)) {
                continue;
            }
            // A window that stays open belongs to a program ended above, or is closed at the next end.
            std::ignore = windows->closeWindow(window.id, WindowCloseWaitMsecs);
        }
    }
    // Nothing of this customer is left for the next one. The files go once their programs
    // are gone: a browser still running would write its profile again.
    if (!ending.isEmpty() && !platform.processes->waitUntilEnded(ending, ProgramsEndWaitMsecs)) {
        qCWarning(lcKiosk) << "programs of the session still run; their files are deleted anyway";
    }
    WipeTally folders;
    if (ConsoleSettings *console = m_terminal.console()) {
        for (const QString &folder : {console->documentsFolder(), console->desktopFolder()}) {
            addReport(folders, folder, BuidaCarpeta(folder));
        }
    }
    folders += wipeListed(platform.config.wipeList());
    profileReportReceiver();
    platform.browserProfiles.setRemovalReport(reportProfileRemoval);
    const WipeTally profiles = platform.browserProfiles.removeAll();
    qCInfo(lcCoins).noquote() << "session end:" << wipeSummary(folders, profiles);
    m_terminal.closeStartMenu();
    TmMostraFormularis->start();
}

void TfrmMenuPrincipal::clearTracesAtStart()
{
    Platform &platform = m_terminal.platform();
    if (!commandUsesPlaceholder(platform.config.browserCommand(), QLatin1Char('p'))) {
        qCWarning(lcKiosk) << "the browser command names no profile folder (%p): the browser's history, cookies "
                              "and logins outlive every session";
    }
    profileReportReceiver();
    platform.browserProfiles.setRemovalReport(reportProfileRemoval);
    // A crash leaves the last session's files behind. A restored credit is that session going
    // on: it keeps its profile and its files until it ends.
    WipeTally folders;
    WipeTally profiles;
    if (hasCredit()) {
        profiles = platform.browserProfiles.removeOrphans();
    } else {
        profiles = platform.browserProfiles.removeAll();
        folders = wipeListed(platform.config.wipeList());
    }
    qCInfo(lcCoins).noquote() << "start-up:" << wipeSummary(folders, profiles);
}

// Every second of credit is written, so that a restart resumes the session. An idle terminal
// would rewrite the same "00:00:00" every second (a durable write each time): the file is left
// alone while the second is the one written and nobody changed the file since.
void TfrmMenuPrincipal::saveRemainingTime()
{
    const qint64 msecs = m_credit.remainingMsecs();
    // Without credit the clock goes on below zero; the file says "00:00:00" all the same.
    const qint64 seconds = std::max<qint64>(msecs, 0) / 1000;
    IniFile settings = m_terminal.settings();
    auto stamp = [&settings]() {
        const QFileInfo file(settings.path());
        return WrittenRemaining{-1, file.exists() ? file.size() : -1, file.lastModified().toMSecsSinceEpoch(),
            file.birthTime().toMSecsSinceEpoch()};
    };
    const WrittenRemaining now = stamp();
    if (seconds == m_writtenRemaining.seconds && now.size == m_writtenRemaining.size &&
        now.modifiedMsecs == m_writtenRemaining.modifiedMsecs && now.bornMsecs == m_writtenRemaining.bornMsecs) {
        return;
    }
    if (settings.writeTime(keys::settings, keys::tempsRestant, msecs)) {
        m_writtenRemaining = stamp();
        m_writtenRemaining.seconds = seconds;
    } else {
        // The accessor logs the failure; the next tick tries again.
        m_writtenRemaining = {};
    }
}

void TfrmMenuPrincipal::TmMostraFormularisTimer()
{
    // The window manager may move, iconify or unmap the bar or the background screen (any
    // client may ask it to): they are put back first, whatever the credit.
    keepWindowsInPlace();
    if (!hasCredit()) {
        lower();
        update();
    } else if (!m_terminal.customerDialogShowing()) {
        raise();
    }
    // The background screen stays below everything, the bar included.
    if (QWidget *background = m_terminal.backgroundScreen()) {
        background->lower();
    }
}

void TfrmMenuPrincipal::keepWindowsInPlace()
{
    if (m_shown) {
        const QRect placed = placement();
        if (m_docked && geometry() != placed) {
            qCInfo(lcKiosk) << "the bar was moved to" << geometry() << "- docked again";
            placeBar(true);
        } else if (!m_docked && geometry().intersects(placed)) {
            move(-2000, y());
        }
        if (showAgain(this, m_barUnseen, false)) {
            qCInfo(lcKiosk) << "the bar was hidden - shown again";
            ControlaMenus();
        }
    }
    if (QWidget *background = m_terminal.backgroundScreen();
        background && showAgain(background, m_backgroundUnseen, true)) {
        qCInfo(lcKiosk) << "the background screen was hidden - shown again";
    }
}

bool TfrmMenuPrincipal::showAgain(QWidget *window, int &unseenTicks, bool maximized)
{
    auto reshow = [window, maximized]() {
        if (maximized) {
            window->showMaximized();
        } else {
            window->showNormal();
        }
    };
    if (window->isMinimized()) {
        reshow();
        return true;
    }
    // A window just shown takes a moment to be mapped: only a second tick unseen counts.
    WindowSystem *windows = m_terminal.platform().windows.get();
    const bool unseen = !window->isVisible() || (windows && !windows->isViewable(window->winId()));
    unseenTicks = unseen ? unseenTicks + 1 : 0;
    if (unseenTicks < 2) {
        return false;
    }
    unseenTicks = 0;
    window->hide();
    reshow();
    return true;
}

QRect TfrmMenuPrincipal::placement() const
{
    QScreen *screen = QApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Docked: across the bottom edge. Out of sight: anywhere off the screen.
    return m_docked ? QRect(area.left(), area.bottom() - BarHeight + 1, area.width(), BarHeight) : area;
}

void TfrmMenuPrincipal::TmMostraPresentacio_Timer()
{
    m_presentation->showIfIdle();
    // The report goes out on the mailer's thread: the tick never waits for a server.
    m_terminal.countersReportDueTest();
}

void TfrmMenuPrincipal::TmHoraDiariaTimer()
{
    const QTime now = m_terminal.platform().clock->now().time();
    lblHora->setText(now.toString(QStringLiteral("HH:mm")));
    ConsoleSettings *console = m_terminal.console();
    if (!console || m_terminal.restartAsked()) {
        return;
    }
    const std::array<RestartSlot, 2> slots = console->restartSlots();
    switch (dailyRestart(slots, now, hasCredit(), ReiniciPendent != 0)) {
    case DailyRestartAction::RestartNow:
        restartNow();
        break;
    case DailyRestartAction::MarkPending:
        ReiniciPendent = -1;
        break;
    case DailyRestartAction::None:
        break;
    }
}

void TfrmMenuPrincipal::restartNow()
{
    qCInfo(lcKiosk) << "daily restart";
    m_terminal.restartAfterDelay();
}

void TfrmMenuPrincipal::GifHappyHourClick()
{
    TfrmInfoHappyHour::showModal(m_terminal);
}

void TfrmMenuPrincipal::btnIniciClick()
{
    m_terminal.toggleStartMenu();
}

void TfrmMenuPrincipal::FormClick()
{
    m_terminal.closeStartMenu();
}

void TfrmMenuPrincipal::imgAyudaClick()
{
    m_terminal.closeStartMenu();
    m_terminal.openCustomerHelp();
}

void TfrmMenuPrincipal::imgCarpetaTreballClick()
{
    m_terminal.closeStartMenu();
    const QString folder = m_terminal.console() ? m_terminal.console()->documentsFolder() : QString();
    // The shell logs a program that cannot start; the customer may try again.
    std::ignore = m_terminal.platform().shell->runCommand(
        m_terminal.platform().config.fileManagerCommand(), {folder}, {}, WindowMode::Normal);
}

void TfrmMenuPrincipal::imgIexploreClick()
{
    // The shell logs a program that cannot start; the customer may try again.
    std::ignore = startBrowser(m_terminal.platform(), {});
}

void TfrmMenuPrincipal::imgVolClick()
{
    // The shell logs a program that cannot start; the customer may try again.
    std::ignore = m_terminal.platform().shell->runCommand(
        m_terminal.platform().config.volumeCommand(), {}, {}, WindowMode::Normal);
}

} // namespace tavolin
