#include "kiosk/PowerPoint.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "kiosk/IdleShow.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSlideShow, "tavolin.slideshow")

namespace tavolin {

namespace {

constexpr int ButtonWidth = 104;
constexpr int ButtonHeight = 39;
// From the bottom-right corner: left 887, top 667 on a 1024 x 768 screen.
constexpr int FromRight = 1024 - 887;
constexpr int FromBottom = 768 - 667;

} // namespace

TfrmPWPoint::TfrmPWPoint(Terminal &terminal)
    : QDialog(nullptr,
          Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
              Qt::WindowDoesNotAcceptFocus)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmPWPoint"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setFixedSize(ButtonWidth, ButtonHeight);
    setAttribute(Qt::WA_ShowWithoutActivating);
    imgExit = new QToolButton(this);
    imgExit->setObjectName(QStringLiteral("imgExit"));
    imgExit->setGeometry(0, 0, ButtonWidth, ButtonHeight);
    imgExit->setIcon(QIcon(QStringLiteral(":/art/showexit.png")));
    imgExit->setIconSize(QSize(ButtonWidth, ButtonHeight));
    imgExit->setAutoRaise(true);
    imgExit->setFocusPolicy(Qt::NoFocus);
    imgExit->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(imgExit, &QToolButton::clicked, this, &TfrmPWPoint::imgExitClick);

    TmMostraFormularis = new QTimer(this);
    TmMostraFormularis->setObjectName(QStringLiteral("TmMostraFormularis"));
    TmMostraFormularis->setInterval(100);
    connect(TmMostraFormularis, &QTimer::timeout, this, &TfrmPWPoint::TmMostraFormularisTimer);

    const QScreen *screen = QApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    move(area.right() + 1 - FromRight, area.bottom() + 1 - FromBottom);
}

TfrmPWPoint::~TfrmPWPoint() = default;

bool TfrmPWPoint::startShow(const QString &file)
{
    const PlatformConfig &config = m_terminal.platform().config;
    const Status started = m_terminal.platform().shell->runCommand(
        config.slideshowCommand(), {file}, QFileInfo(file).absolutePath(), WindowMode::Maximised);
    if (!started) {
        qCWarning(lcSlideShow).noquote() << "the slide show of" << file << "did not start:" << started.error();
        return false;
    }
    qCInfo(lcSlideShow).noquote() << "slide show" << file << "started";
    return true;
}

void TfrmPWPoint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TfrmPWPoint::FormShow()
{
    TmMostraFormularis->start();
    TmMostraFormularisTimer();
}

void TfrmPWPoint::TmMostraFormularisTimer()
{
    // The slide show's full-screen window goes over everything the window manager stacks; this
    // window is not one of those, so raising it here always puts it on top.
    raise();
    update();
    if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
        bar->lower();
        bar->update();
    }
}

void TfrmPWPoint::imgExitClick()
{
    Platform &platform = m_terminal.platform();
    const QStringList names = idleshow::slideShowProcessNames(platform.config.slideshowProcesses());
    // Only processes in the kiosk's scope are listed, so nothing else can be ended here.
    for (const ProcessInfo &process : platform.processes->snapshot()) {
        const bool isShow = std::any_of(names.cbegin(), names.cend(), [&process](const QString &name) {
            return ProcessTable::isProgram(process, name);
        });
        if (!isShow) {
            continue;
        }
        const Status ended = platform.processes->terminate(process);
        if (ended) {
            qCInfo(lcSlideShow).noquote() << "ended" << process.pid << process.programName;
        } else if (ended.kind() != ErrorKind::Gone) {
            qCWarning(lcSlideShow).noquote() << "could not end" << process.pid << process.programName << ended.error();
        }
    }
    platform.processes->trimWorkingSet();
    FormClose();
}

void TfrmPWPoint::FormClose()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    TmMostraFormularis->stop();
    lower();
    done(QDialog::Accepted);
    if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
        bar->raise();
        bar->update();
    }
}

void TfrmPWPoint::closeEvent(QCloseEvent *event)
{
    refuseCloseUnlessEnding(event, m_terminal);
}

} // namespace tavolin
