#pragma once

#include "admin/console/ConsolePage.h"

#include <QList>

class QCheckBox;
class QDoubleSpinBox;
class QTimeEdit;

namespace tavolin {

struct BonusSettings;

// "Happy Hour" (TabSheet13): the bonus by time of day and the bonus by amount paid, each a
// switch over a table of four rows; at most one is on.
class BonusPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit BonusPage(ConsoleServices &console, QWidget *parent = nullptr);

    QCheckBox *rbBonificacioHoras = nullptr;
    QCheckBox *rbBonificacioMonedes = nullptr;
    QList<QTimeEdit *> datHoraInici; // rows 1..4 at 0..3
    QList<QTimeEdit *> datHoraFi;
    QList<QDoubleSpinBox *> rxBonHora;
    QList<QDoubleSpinBox *> rxMonInici;
    QList<QDoubleSpinBox *> rxMonFi;
    QList<QDoubleSpinBox *> rxBonMon;

    // The bonus tables as they stand in the fields.
    BonusSettings bonusSettings() const;

    void loaded() override;

    void rbBonificacioHorasClick();
    void rbBonificacioMonedesClick();

private:
    // Enables the table of the switched-on bonus; the bar shows its happy-hour picture while
    // either is on.
    void followSwitches();
};

} // namespace tavolin
