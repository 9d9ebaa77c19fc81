/*
 * Builds the console's bonus page: two group boxes, one for the bonus by time of day and one for
 * the bonus by amount paid, each headed by a check box over a grid of keys::BonusRows rows of
 * three label and field pairs. The click handlers keep the two check boxes mutually exclusive, and
 * followSwitches enables each table after its own box and tells the kiosk bar whether either bonus
 * is on. loaded() runs the same step once the settings are in place. bonusSettings() reads the
 * fields back, turning times into milliseconds since midnight and spin values into Money.
 */
#include "admin/console/BonusPage.h"

#include "admin/console/Widgets.h"
#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/Money.h"
#include "common/SettingsKeys.h"
#include "kiosk/Bonificacio.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavolin {

using namespace consolewidgets;

BonusPage::BonusPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet13"), parent)
{
    auto *layout = new QVBoxLayout(this);

    // Each switch heads its own table. No key names the switches' captions: they keep them in
    // every language, under the group titles that are translated.
    auto *hours = new QGroupBox(this);
    hours->setObjectName(QStringLiteral("GbBonificacioHora"));
    auto *hoursGrid = new QGridLayout(hours);
    rbBonificacioHoras =
        checkBox(hours, QStringLiteral("rbBonificacioHoras"), QStringLiteral("Bonificación en % entre Horas"));
    // The switch spans all six grid columns of row 0, so the table rows start at grid row 1.
    hoursGrid->addWidget(rbBonificacioHoras, 0, 0, 1, 6);
    auto *coins = new QGroupBox(this);
    coins->setObjectName(QStringLiteral("GbBonificacioMoneda"));
    auto *coinsGrid = new QGridLayout(coins);
    rbBonificacioMonedes =
        checkBox(coins, QStringLiteral("rbBonificacioMonedes"), QStringLiteral("Bonificación en % por Monedas"));
    coinsGrid->addWidget(rbBonificacioMonedes, 0, 0, 1, 6);

    // Places three label and field pairs side by side: pair c takes grid columns 2c and 2c+1, so
    // the third pair (c = 2) lands in columns 4 and 5.
    auto addRow = [](QGridLayout *grid, int n, const std::array<QLabel *, 3> &labels,
                      const std::array<QWidget *, 3> &fields) {
        for (int column = 0; column < 3; ++column) {
            grid->addWidget(labels[column], n, column * 2);
            grid->addWidget(fields[column], n, column * 2 + 1);
        }
    };
    // n counts from 1 because the keys and object names are numbered from 1. Each list is appended
    // in order, so row n sits at index n-1, which is how followSwitches and bonusSettings index
    // them from 0.
    for (int n = 1; n <= keys::BonusRows; ++n) {
        auto *start = timeEdit(hours, keys::datHoraInici(n), QStringLiteral("HH:mm:ss"));
        auto *end = timeEdit(hours, keys::datHoraFi(n), QStringLiteral("HH:mm:ss"));
        auto *bonus = spin(hours, keys::rxBonHora(n), 1);
        datHoraInici.append(start);
        datHoraFi.append(end);
        rxBonHora.append(bonus);
        addRow(hoursGrid, n,
            {label(hours, QStringLiteral("lblHoraInici%1").arg(n), QStringLiteral("Hora inicio %1").arg(n)),
                label(hours, QStringLiteral("lblHoraFinal%1").arg(n), QStringLiteral("Hora final %1").arg(n)),
                label(hours, QStringLiteral("lblBonHora%1").arg(n), QStringLiteral("% Bonificación %1").arg(n))},
            {start, end, bonus});

        auto *low = spin(coins, keys::rxMonInici(n), 1);
        auto *high = spin(coins, keys::rxMonFi(n), 1);
        auto *coinBonus = spin(coins, keys::rxBonMon(n), 1);
        rxMonInici.append(low);
        rxMonFi.append(high);
        rxBonMon.append(coinBonus);
        addRow(coinsGrid, n,
            {label(coins, QStringLiteral("lblMonedaInici%1").arg(n), QStringLiteral("Importe desde %1").arg(n)),
                label(coins, QStringLiteral("lblMonedaFinal%1").arg(n), QStringLiteral("Importe hasta %1").arg(n)),
                label(coins, QStringLiteral("lblBonMon%1").arg(n), QStringLiteral("% Bonificación %1").arg(n))},
            {low, high, coinBonus});
    }
    layout->addWidget(hours);
    layout->addWidget(coins);
    layout->addStretch();

    // The numbers show the terminal's decimal mark, as every other number of the console.
    QLocale numbers = terminal().regional().decimalSeparator() == QLatin1Char(',')
        ? QLocale(QLocale::Spanish, QLocale::Spain)
        : QLocale::c();
    // Without group separators a value such as 1234.5 shows as 1234,5 under the Spanish locale
    // instead of 1.234,5.
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    // Only the four spin lists take the locale; the time edits show no decimal mark.
    for (QDoubleSpinBox *box : rxBonHora + rxMonInici + rxMonFi + rxBonMon) {
        box->setLocale(numbers);
    }
    // clicked fires only on a user's click and not on setChecked, so clearing the other box in a
    // handler does not run that box's handler as well.
    connect(rbBonificacioHoras, &QCheckBox::clicked, this, &BonusPage::rbBonificacioHorasClick);
    connect(rbBonificacioMonedes, &QCheckBox::clicked, this, &BonusPage::rbBonificacioMonedesClick);
}

// Loading the settings sets the boxes without a click, so the tables are brought into line with
// them here.
void BonusPage::loaded()
{
    followSwitches();
}

void BonusPage::rbBonificacioHorasClick()
{
    // Turning one box on clears the other. Turning one off leaves both off, which means no bonus
    // at all.
    if (rbBonificacioHoras->isChecked()) {
        rbBonificacioMonedes->setChecked(false);
    }
    followSwitches();
}

void BonusPage::rbBonificacioMonedesClick()
{
    if (rbBonificacioMonedes->isChecked()) {
        rbBonificacioHoras->setChecked(false);
    }
    followSwitches();
}

void BonusPage::followSwitches()
{
    const bool hours = rbBonificacioHoras->isChecked();
    const bool amounts = rbBonificacioMonedes->isChecked();
    for (int i = 0; i < keys::BonusRows; ++i) {
        datHoraInici[i]->setEnabled(hours);
        datHoraFi[i]->setEnabled(hours);
        rxBonHora[i]->setEnabled(hours);
        rxMonInici[i]->setEnabled(amounts);
        rxMonFi[i]->setEnabled(amounts);
        rxBonMon[i]->setEnabled(amounts);
    }
    // The bar is updated only when the terminal has one.
    if (KioskBar *bar = terminal().bar()) {
        bar->showHappyHour(hours || amounts);
    }
}

BonusSettings BonusPage::bonusSettings() const
{
    BonusSettings bonus;
    // Formats the spin value with exactly the decimals the box shows and parses that text back
    // into Money. For example, 12.5 with one decimal becomes "12.5", because QString::number
    // always writes a point whatever locale the box displays. A text that fails to parse gives a
    // default Money.
    auto money = [](const QDoubleSpinBox *box) {
        return Money::parse(QString::number(box->value(), 'f', box->decimals())).value_or(Money());
    };
    bonus.timeMode = rbBonificacioHoras->isChecked();
    bonus.amountMode = rbBonificacioMonedes->isChecked();
    for (int i = 0; i < keys::BonusRows; ++i) {
        // Times are kept as milliseconds since midnight, for example 14:30:00 becomes 52200000.
        bonus.timeBands[i].startMsecs = datHoraInici[i]->time().msecsSinceStartOfDay();
        bonus.timeBands[i].endMsecs = datHoraFi[i]->time().msecsSinceStartOfDay();
        bonus.timeBands[i].percent = money(rxBonHora[i]);
        bonus.amountBands[i].low = money(rxMonInici[i]);
        bonus.amountBands[i].high = money(rxMonFi[i]);
        bonus.amountBands[i].percent = money(rxBonMon[i]);
    }
    return bonus;
}

} // namespace tavolin
