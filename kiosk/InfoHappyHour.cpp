#include "kiosk/InfoHappyHour.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <array>

namespace tavolin {

namespace {

QLineEdit *display(QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setMaximumWidth(90);
    return field;
}

QLabel *caption(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

// One group of four bands: a caption over each column, a row of three fields per band.
QGroupBox *bandGroup(QWidget *parent, const QString &name, const std::array<QString, 3> &captionPrefixes,
    const std::array<QList<QLineEdit *> *, 3> &columns, const std::array<QString (*)(int), 3> &fieldNames)
{
    auto *group = new QGroupBox(parent);
    group->setObjectName(name);
    auto *grid = new QGridLayout(group);
    for (int row = 1; row <= keys::BonusRows; ++row) {
        for (int c = 0; c < 3; ++c) {
            grid->addWidget(caption(group, captionPrefixes[c] + QString::number(row)), row - 1, c * 2);
            QLineEdit *field = display(group, fieldNames[c](row));
            columns[c]->append(field);
            grid->addWidget(field, row - 1, c * 2 + 1);
        }
    }
    return group;
}

} // namespace

TfrmInfoHappyHour::TfrmInfoHappyHour(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmInfoHappyHour"));
    setWindowTitle(QStringLiteral("Tavolin"));
    lblBonHores = bandGroup(this, QStringLiteral("lblBonHores"),
        {QStringLiteral("lblHoraInici"), QStringLiteral("lblHoraFinal"), QStringLiteral("lblBonHora")},
        {&datHoraInici, &datHoraFi, &rxBonHora}, {&keys::datHoraInici, &keys::datHoraFi, &keys::rxBonHora});
    lblBonMonedes = bandGroup(this, QStringLiteral("lblBonMonedes"),
        {QStringLiteral("lblMonedaInici"), QStringLiteral("lblMonedaFinal"), QStringLiteral("lblBonMon")},
        {&rxMonInici, &rxMonFi, &rxBonMon}, {&keys::rxMonInici, &keys::rxMonFi, &keys::rxBonMon});
    btnSortir = new QPushButton(QStringLiteral("OK"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));
    connect(btnSortir, &QPushButton::clicked, this, &TfrmInfoHappyHour::btnSortirClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblBonHores);
    layout->addWidget(lblBonMonedes);
    layout->addWidget(btnSortir, 0, Qt::AlignRight);
}

void TfrmInfoHappyHour::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
    // Centred on the screen, where the always-on-top bar cannot cover it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
}

void TfrmInfoHappyHour::FormShow()
{
    localise(this, formTexts(FormId::InfoHappyHour), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    const IniFile settings = m_terminal.settings();
    const Regional &regional = m_terminal.regional();
    // The file as last saved: a mode counts as on only when it reads exactly 1.
    if (settings.readString(keys::settings, keys::rbBonificacioHoras) == QLatin1String("1")) {
        for (int i = 0; i < keys::BonusRows; ++i) {
            datHoraInici[i]->setText(
                regional.formatTime(settings.readTime(keys::settings, keys::datHoraInici(i + 1), 0)));
            datHoraFi[i]->setText(regional.formatTime(settings.readTime(keys::settings, keys::datHoraFi(i + 1), 0)));
            rxBonHora[i]->setText(regional.formatFloat(settings.readFloat(keys::settings, keys::rxBonHora(i + 1), 0)));
        }
    } else if (settings.readString(keys::settings, keys::rbBonificacioMonedes) == QLatin1String("1")) {
        for (int i = 0; i < keys::BonusRows; ++i) {
            rxMonInici[i]->setText(
                regional.formatFloat(settings.readFloat(keys::settings, keys::rxMonInici(i + 1), 0)));
            rxMonFi[i]->setText(regional.formatFloat(settings.readFloat(keys::settings, keys::rxMonFi(i + 1), 0)));
            rxBonMon[i]->setText(regional.formatFloat(settings.readFloat(keys::settings, keys::rxBonMon(i + 1), 0)));
        }
    }
}

void TfrmInfoHappyHour::btnSortirClick()
{
    accept();
}

void TfrmInfoHappyHour::showModal(Terminal &terminal)
{
    // The presentation must not cover the bands a customer is reading, nor the window keeper
    // raise the bar over them.
    KioskBar *bar = terminal.bar();
    if (bar) {
        bar->setIdlePresentation(false);
        bar->setWindowKeeper(false);
    }
    {
        TfrmInfoHappyHour screen(terminal);
        screen.exec();
    }
    if (bar) {
        bar->setIdlePresentation(true);
        bar->setWindowKeeper(true);
    }
}

} // namespace tavolin
