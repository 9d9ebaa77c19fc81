#include "kiosk/Presentacio.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "common/SettingsKeys.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/Idiomes.h"
#include "menus/Localitzacio.h"
#include "menus/TextosMuntats.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcPresentation, "tavolin.presentation")

namespace tavolin {

namespace {

constexpr int FlagWidth = 30;
constexpr int FlagHeight = 28;
constexpr int ArrowSize = 48;

QToolButton *pictureButton(QWidget *parent, const char *name, const char *icon, const QSize &size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(size);
    button->resize(size);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

QRect screenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TfrmVideo::TfrmVideo(Terminal &terminal)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmVideo"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setStyleSheet(QStringLiteral("QDialog#frmVideo { background: black; }"));

    imgPresentacio = new QLabel(this);
    imgPresentacio->setObjectName(QStringLiteral("imgPresentacio"));
    imgPresentacio->setAlignment(Qt::AlignCenter);
    imgPresentacio->setStyleSheet(QStringLiteral("background: black;"));

    imgFlecha1 = pictureButton(this, "imgFlecha1", ":/art/arrow.png", QSize(ArrowSize, ArrowSize));
    const QSize flag(FlagWidth, FlagHeight);
    imgAle = pictureButton(this, "imgAle", ":/art/flag_ale_48.png", flag);
    imgFr = pictureButton(this, "imgFr", ":/art/flag_fra_48.png", flag);
    imgPor = pictureButton(this, "imgPor", ":/art/flag_por_48.png", flag);
    imgSp = pictureButton(this, "imgSp", ":/art/flag_esp_48.png", flag);
    imgIng = pictureButton(this, "imgIng", ":/art/flag_ang_48.png", flag);
    imgAle->setToolTip(QStringLiteral("Aleman"));
    imgFr->setToolTip(QStringLiteral("Francés"));
    imgPor->setToolTip(QStringLiteral("Portugués"));
    imgSp->setToolTip(QStringLiteral("Español"));
    imgIng->setToolTip(QStringLiteral("Inglés"));

    lblPreuPerHora = new QLabel(this);
    lblPreuPerHora->setObjectName(QStringLiteral("lblPreuPerHora"));
    lblPreuPerHora->setFixedWidth(500);
    lblPreuPerHora->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPreuPerHora->setStyleSheet(
        QStringLiteral("color: white; background: rgba(0, 0, 0, 150); font-family: 'DejaVu Sans'; font-weight: bold; "
                       "font-size: 18px; padding: 4px 8px;"));

    TmPasaImatge = new QTimer(this);
    TmPasaImatge->setObjectName(QStringLiteral("TmPasaImatge"));
    TmPasaImatge->setInterval(20000);
    connect(TmPasaImatge, &QTimer::timeout, this, &TfrmVideo::TmPasaImatgeTimer);

    connect(imgFlecha1, &QToolButton::clicked, this, &TfrmVideo::btnIniciClick);
    connect(imgAle, &QToolButton::clicked, this, &TfrmVideo::imgAleClick);
    connect(imgFr, &QToolButton::clicked, this, &TfrmVideo::imgFrClick);
    connect(imgPor, &QToolButton::clicked, this, &TfrmVideo::imgPorClick);
    connect(imgSp, &QToolButton::clicked, this, &TfrmVideo::imgSpClick);
    connect(imgIng, &QToolButton::clicked, this, &TfrmVideo::imgIngClick);
    FormCreate();
}

TfrmVideo::~TfrmVideo() = default;

void TfrmVideo::FormCreate()
{
    const QRect area = screenArea();
    setGeometry(area);
    // Full screen goes above the bar, which the window manager keeps over ordinary windows.
    setWindowState(Qt::WindowFullScreen);
    imgPresentacio->setGeometry(0, 0, area.width(), area.height());
    const int top = area.height() - 110;
    imgFlecha1->move(area.width() - 165, top - (ArrowSize - FlagHeight) / 2);
    // The flags in a row to the left of the arrow.
    int left = area.width() - 165 - 5 * (FlagWidth + 6) - 12;
    for (QToolButton *flag : {imgSp, imgAle, imgIng, imgFr, imgPor}) {
        flag->move(left, top);
        left += FlagWidth + 6;
    }
    lblPreuPerHora->move(area.width() - 650, area.height() - 150);
    lblPreuPerHora->hide();
}

void TfrmVideo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfrmVideo::FormShow()
{
    QString code = m_terminal.settings().readString(keys::settings, keys::idioma, idiomes::defaultCode.toString());
    if (!idiomes::isKnownCode(code)) {
        // A show with no folder would stay black: an unknown language shows the default one.
        qCWarning(lcPresentation) << "unknown language" << code << "- the picture show runs in" << idiomes::defaultCode;
        code = idiomes::defaultCode.toString();
    }
    m_cycle.restart();
    flagClick(code);
    TmPasaImatge->start();
}

void TfrmVideo::flagClick(const QString &code)
{
    const idiomes::Language *language = idiomes::language(code);
    if (!language) {
        return;
    }
    m_code = code;
    m_pictureFolder = language->pictureFolder.toString();
    TmPasaImatgeTimer();
    // Only this show's texts follow the flag: the kiosk's language and the setting stay.
    const LanguageTexts texts = LanguageTexts::forLanguage(m_terminal.controllerFolder(), code);
    QString minutesPerUnit;
    QString currency;
    if (const ConsoleSettings *console = m_terminal.console()) {
        minutesPerUnit = console->minutesPerUnitText();
        currency = console->currency();
    } else {
        const IniFile settings = m_terminal.settings();
        minutesPerUnit = settings.readString(keys::settings, keys::dura, QStringLiteral("0"));
        currency = settings.readString(keys::settings, keys::Moneda, QStringLiteral("€"));
    }
    lblPreuPerHora->setText(
        muntats::pricePerHour(texts.text(QStringLiteral("preuperhora"), QStringLiteral("lblPreuPerHora")),
            minutesPerUnit, currency, m_terminal.regional()));
    lblPreuPerHora->adjustSize();
    lblPreuPerHora->setFixedWidth(500);
    lblPreuPerHora->show();
}

void TfrmVideo::imgAleClick()
{
    flagClick(QStringLiteral("ale"));
}

void TfrmVideo::imgFrClick()
{
    flagClick(QStringLiteral("fra"));
}

void TfrmVideo::imgPorClick()
{
    flagClick(QStringLiteral("por"));
}

void TfrmVideo::imgSpClick()
{
    flagClick(QStringLiteral("esp"));
}

void TfrmVideo::imgIngClick()
{
    flagClick(QStringLiteral("ang"));
}

void TfrmVideo::TmPasaImatgeTimer()
{
    if (m_pictureFolder.isEmpty()) {
        return;
    }
    const int number = m_cycle.next();
    if (showPicture(idleshow::picturePath(m_terminal.controllerFolder(), m_pictureFolder, number))) {
        m_shown = number;
        m_cycle.loaded();
    }
}

bool TfrmVideo::showPicture(const QString &path)
{
    // Decoded straight at the screen's size: one full-size picture is never held.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize target = screenArea().size();
    const QSize size = reader.size();
    if (size.isValid()) {
        reader.setScaledSize(size.scaled(target, Qt::KeepAspectRatio));
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        // The picture on screen stays; the same number is tried again at the next step.
        qCWarning(lcPresentation).noquote() << "picture" << path << "not shown:" << reader.errorString();
        return false;
    }
    imgPresentacio->setPixmap(QPixmap::fromImage(image));
    if (onPictureShown) {
        onPictureShown(path);
    }
    return true;
}

void TfrmVideo::btnIniciClick()
{
    m_terminal.closePopups();
    FormClose();
}

void TfrmVideo::FormClose()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    TmPasaImatge->stop();
    lower();
    done(QDialog::Accepted);
    if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
        bar->raise();
        bar->update();
    }
}

void TfrmVideo::closeEvent(QCloseEvent *event)
{
    // Only a coin, the start arrow or the program's end close the show, never a window closer.
    refuseCloseUnlessEnding(event, m_terminal);
}

} // namespace tavolin
