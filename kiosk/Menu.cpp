#include "kiosk/Menu.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/Regional.h"
#include "kiosk/Asistent.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavolin {

namespace startmenu {

bool mayOpenSaveDialog(const QString &remainingLabel, const QString &minimumText, const Regional &regional)
{
    // "hh:mm:ss": whole minutes, seconds ignored. A credit beyond a day shows more hour digits.
    const QStringList parts = remainingLabel.split(QLatin1Char(':'));
    const qint64 minutesLeft = parts.value(0).toLongLong() * 60 + parts.value(1).toLongLong();
    const double minimum = regional.parseFloat(minimumText).value_or(0.0);
    return minimum < minutesLeft || minimumText.trimmed() == QLatin1String("0");
}

} // namespace startmenu

namespace {

QPushButton *entry(QWidget *parent, QLayout *layout, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedHeight(32);
    button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    layout->addWidget(button);
    return button;
}

} // namespace

TfrmMenu::TfrmMenu(Terminal &terminal)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setFixedSize(248, 160);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    imgLateral = new QLabel(this);
    imgLateral->setObjectName(QStringLiteral("imgLateral"));
    imgLateral->setPixmap(QPixmap(QStringLiteral(":/art/menuside.png")));
    imgLateral->setScaledContents(true);
    imgLateral->setFixedWidth(24);
    row->addWidget(imgLateral);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column);

    btnGuardaSesio = entry(this, column, "btnGuardaSesio", QStringLiteral("Guardar Sesión"));
    btnRecuperaSesio = entry(this, column, "btnRecuperaSesio", QStringLiteral("Recuperar Sesión"));
    btnTancaSesio = entry(this, column, "btnTancaSesio", QStringLiteral("Cerrar Sesión"));
    BtnAplicacions = entry(this, column, "BtnAplicacions", QStringLiteral("Aplicaciones >"));
    btnFavoritos = entry(this, column, "btnFavoritos", QStringLiteral("Favoritos >"));

    connect(btnGuardaSesio, &QPushButton::clicked, this, &TfrmMenu::btnGuardaSesioClick);
    connect(btnRecuperaSesio, &QPushButton::clicked, this, &TfrmMenu::btnRecuperaSesioClick);
    connect(btnTancaSesio, &QPushButton::clicked, this, &TfrmMenu::btnTancaSesioClick);
    connect(BtnAplicacions, &QPushButton::clicked, this, &TfrmMenu::BtnAplicacionsClick);
    connect(btnFavoritos, &QPushButton::clicked, this, &TfrmMenu::btnFavoritosClick);
}

TfrmMenu::~TfrmMenu() = default;

void TfrmMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
    if (WindowSystem *windows = m_terminal.platform().windows.get()) {
        // A taskbar entry left over only shows the menu's title; the menu works either way.
        std::ignore = windows->hideFromTaskbar(winId());
    }
}

void TfrmMenu::FormShow()
{
    m_messages = localise(this, formTexts(FormId::Menu), m_terminal.controllerFolder(), m_terminal.idiomaActual());
}

void TfrmMenu::TancaMenus()
{
    if (isVisible()) {
        close();
    }
    closePopups();
}

void TfrmMenu::closePopups()
{
    if (hooks.closePopups) {
        hooks.closePopups();
    }
}

bool TfrmMenu::dialogShowing() const
{
    return hooks.dialogShowing && hooks.dialogShowing();
}

void TfrmMenu::stopTimers()
{
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setIdlePresentation(false);
        bar->setWindowKeeper(false);
    }
}

void TfrmMenu::startTimers()
{
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setIdlePresentation(true);
        bar->setWindowKeeper(true);
    }
}

void TfrmMenu::btnGuardaSesioClick()
{
    stopTimers();
    const KioskBar *bar = m_terminal.bar();
    const ConsoleSettings *console = m_terminal.console();
    const QString minimum = console ? console->minimumToSave() : QStringLiteral("0");
    const QString remaining = bar ? bar->remainingLabel() : QString();
    if (startmenu::mayOpenSaveDialog(remaining, minimum, m_terminal.regional())) {
        if (hooks.openSaveDialog) {
            hooks.openSaveDialog();
        }
    } else {
        m_terminal.asistent().setTitle(QStringLiteral("Tavolin"));
        m_terminal.asistent().show(MessageKind::Information,
            message(QStringLiteral("me_1_1")) + QLatin1Char(' ') + minimum + QLatin1Char(' ') +
                message(QStringLiteral("me_1_2")));
    }
    startTimers();
}

void TfrmMenu::btnRecuperaSesioClick()
{
    stopTimers();
    TancaMenus();
    if (hooks.openRecoverDialog) {
        hooks.openRecoverDialog();
    }
    startTimers();
}

void TfrmMenu::btnTancaSesioClick()
{
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    const MessageResult answer =
        asistent.show(MessageKind::Question, message(QStringLiteral("me_2")), MessageButtons::YesNo);
    if (answer == MessageResult::Yes) {
        btnGuardaSesioClick();
        return;
    }
    // A question the kiosk took away (a coin topped the time up) was never answered.
    if (answer == MessageResult::Withdrawn) {
        return;
    }
    TancaMenus();
    // SesioOberta stays as it is: when set, the next tick ends the session once more.
    if (KioskBar *bar = m_terminal.bar()) {
        bar->endSessionNow();
    }
}

void TfrmMenu::BtnAplicacionsClick()
{
    if (hooks.toggleApplications) {
        hooks.toggleApplications();
    }
}

void TfrmMenu::btnFavoritosClick()
{
    if (hooks.toggleFavourites) {
        hooks.toggleFavourites();
    }
}

} // namespace tavolin
