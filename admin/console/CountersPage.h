#pragma once

#include "admin/Counters.h"
#include "admin/console/ConsolePage.h"

class QLineEdit;
class QPushButton;

namespace tavolin {

// "Contadores" (TabSheet4): the four business counters, read afresh from the settings file each
// time the page is selected, and a button beside each that sets it to zero. Zeroing the total
// takings asks for the access code first.
class CountersPage final : public ConsolePage
{
    Q_OBJECT
public:
    // The access code's value when the settings file holds none.
    static constexpr const char *DefaultAccessCode = "3905270";

    explicit CountersPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLineEdit *txtConexionsTotals = nullptr;
    QLineEdit *txtSesionsObertes = nullptr;
    QLineEdit *txtImpParcial = nullptr;
    QLineEdit *txtImpTotal = nullptr;
    QPushButton *btnEsborrarTotal = nullptr; // beside the sessions
    QPushButton *btnEsborraGuardades = nullptr;
    QPushButton *btnBorraImpParcial = nullptr;
    QPushButton *btnBorraImpTotal = nullptr;

    void refresh() override;
    void showCounters(const counters::Counters &values);

    void btnEsborrarTotalClick();
    void btnEsborraGuardadesClick();
    void btnBorraImpParcialClick();
    // Asks for the access code (closing the dialog either way) and zeroes the total takings when
    // it matches; otherwise says c_19 and changes nothing.
    void btnBorraImpTotalClick();

    // Whether `typed` is the access code. The code is kept as a salted hash; a code written in
    // the file in plain text (or the default, when there is none) is replaced by its hash once it
    // has been matched.
    bool accessCodeMatches(const QString &typed);

private:
    void reset(counters::Counter counter, QLineEdit *field);
};

} // namespace tavolin
