/*
 * Builds the mail report page and keeps its one piece of state, the period index, which
 * loadReportPeriod, an operator choice, reportSent and localise all share. The two date fields are
 * read-only and are rewritten from the counters date functions, either when the operator picks a
 * period or when a report goes out, each given today and the current next-date text. localise
 * refills the period list in the new language while keeping the index.
 */
#include "admin/console/ReportPage.h"

#include "admin/Counters.h"
#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "menus/TextosMuntats.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace tavolin {

using namespace consolewidgets;

ReportPage::ReportPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet5"), parent)
{
    auto *form = new QFormLayout(this);
    txtDireccionRemitente = lineEdit(this, QStringLiteral("txtDireccionRemitente"));
    txtDireccionDestinatario = lineEdit(this, QStringLiteral("txtDireccionDestinatario"));
    txtAsumpte = lineEdit(this, QStringLiteral("txtAsumpte"));
    form->addRow(label(this, QStringLiteral("lblDireccio"), QStringLiteral("Dirección de Correo del Remitente")),
        txtDireccionRemitente);
    form->addRow(label(this, QStringLiteral("lblusuari"), QStringLiteral("Dirección de Correo del Destinatario")),
        txtDireccionDestinatario);
    form->addRow(label(this, QStringLiteral("lblAsumpte"), QStringLiteral("Asunto")), txtAsumpte);
    // Appended in order, so txtcopia.at(0) is txtcopia1.
    for (int n = 1; n <= 4; ++n) {
        auto *copy = lineEdit(this, QStringLiteral("txtcopia%1").arg(n));
        txtcopia.append(copy);
        form->addRow(label(this, QStringLiteral("lblCopia%1").arg(n), QStringLiteral("Copia %1").arg(n)), copy);
    }
    txtDataUltimEnviament = lineEdit(this, QStringLiteral("txtDataUltimEnviament"));
    txtDataUltimEnviament->setReadOnly(true);
    txtDataSeguentEnviament = lineEdit(this, QStringLiteral("txtDataSeguentEnviament"));
    txtDataSeguentEnviament->setReadOnly(true);
    cbEnviament = new QComboBox(this);
    cbEnviament->setObjectName(QStringLiteral("cbEnviament"));
    form->addRow(label(this, QStringLiteral("lbldataUltimEnviament"), QStringLiteral("Fecha del ultimo Envio")),
        txtDataUltimEnviament);
    form->addRow(label(this, QStringLiteral("lblSeguentenviament"), QStringLiteral("Fecha del siguiente Envio")),
        txtDataSeguentEnviament);
    form->addRow(label(this, QStringLiteral("lblferEnviament"), QStringLiteral("Realizar el envio ...")), cbEnviament);
    // activated fires only on the operator's choice, not on setCurrentIndex in loadReportPeriod or
    // localise, so those never recompute the dates.
    connect(cbEnviament, &QComboBox::activated, this, &ReportPage::cbEnviamentChange);
}

void ReportPage::loadReportPeriod(const std::optional<QString> &stored)
{
    bool ok = false;
    // Absent, blank or non-numeric text fails toInt and gives 0; "2" gives 2, while "7" or "-1"
    // fall back to 0 as well.
    const int index = stored.value_or(QString()).trimmed().toInt(&ok);
    m_reportPeriodIndex = ok && index >= 0 && index <= 3 ? index : 0;
    // Before localise has filled the list it is empty, so only the index is kept here and localise
    // selects it later.
    if (m_reportPeriodIndex < cbEnviament->count()) {
        cbEnviament->setCurrentIndex(m_reportPeriodIndex);
    }
}

void ReportPage::cbEnviamentChange(int index)
{
    m_reportPeriodIndex = index;
    const Regional &regional = terminal().regional();
    const auto dates = counters::datesForPeriod(
        terminal().platform().clock->today(), index, txtDataSeguentEnviament->text(), regional);
    txtDataUltimEnviament->setText(dates.last);
    txtDataSeguentEnviament->setText(dates.next);
}

void ReportPage::reportSent(const QDate &today)
{
    // Uses the kept period rather than the list's current item.
    const auto dates =
        counters::datesAfterReport(today, m_reportPeriodIndex, txtDataSeguentEnviament->text(), terminal().regional());
    txtDataUltimEnviament->setText(dates.last);
    txtDataSeguentEnviament->setText(dates.next);
}

void ReportPage::localise(const LocalisedTexts &texts)
{
    QStringList periodTexts;
    for (int i = 1; i <= 4; ++i) {
        periodTexts += texts.value(QStringLiteral("cbenviament") + QString::number(i));
    }
    // reportPeriods picks the item to select from the kept index, so a language switch does not
    // reset the operator's period.
    const muntats::ReportPeriods periods = muntats::reportPeriods(periodTexts, m_reportPeriodIndex);
    cbEnviament->clear();
    cbEnviament->addItems(periods.items);
    cbEnviament->setCurrentIndex(periods.current);
}

} // namespace tavolin
