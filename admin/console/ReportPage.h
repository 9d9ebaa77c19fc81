#pragma once

#include "admin/console/ConsolePage.h"

#include <QDate>
#include <QList>

class QComboBox;
class QLineEdit;

namespace tavolin {

// "Configuración Correo" (TabSheet5): where the counters report goes, when it went last and
// when it goes next, and how often.
class ReportPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit ReportPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLineEdit *txtDireccionRemitente = nullptr;
    QLineEdit *txtDireccionDestinatario = nullptr;
    QLineEdit *txtAsumpte = nullptr;
    QList<QLineEdit *> txtcopia; // txtcopia1 .. txtcopia4
    QLineEdit *txtDataUltimEnviament = nullptr;
    QLineEdit *txtDataSeguentEnviament = nullptr;
    QComboBox *cbEnviament = nullptr;

    // The report period, 0 daily to 3 monthly: the operator's choice, kept across a refill of
    // the list in another language.
    int reportPeriodIndex() const { return m_reportPeriodIndex; }
    void loadReportPeriod(const std::optional<QString> &stored);

    // The operator picked a period: it is kept, the last date becomes today and the next one
    // today plus the period, although nothing was sent.
    void cbEnviamentChange(int index);
    // A report went out today: the last date is today, the next one a period later.
    void reportSent(const QDate &today);

    void localise(const LocalisedTexts &texts) override;

private:
    int m_reportPeriodIndex = 0;
};

} // namespace tavolin
