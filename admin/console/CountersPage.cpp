/*
 * Builds the counters page as a four-row grid of read-only display fields, each with a reset
 * button beside it. refresh() fills the fields from counters::read. Each button resets its counter
 * through counters::reset and shows the text that call returns. The total-takings button first
 * runs the password dialog and checks the typed text against the stored access code with the
 * crypto helpers; a code stored in plain form is upgraded to a hash after a match. Failures are
 * logged under tavolin.counters, and a wrong code also shows message c_19 through the assistant.
 */
#include "admin/console/CountersPage.h"

#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/Password.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/Crypto.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcCounters, "tavolin.counters")

namespace tavolin {

using namespace consolewidgets;

namespace {

// Read-only and without focus, so the counter can be neither edited nor reached by tabbing; the
// digits sit to the right as on a display.
QLineEdit *display(QWidget *parent, const QString &name)
{
    QLineEdit *field = lineEdit(parent, name);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(180);
    // Bold lime digits on black, as a display.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: lime; font-weight: bold;"
                                        " font-family: 'DejaVu Sans Mono', monospace; font-size: 16px; }"));
    return field;
}

// Every reset button gets the same caption; only the object name tells them apart.
QPushButton *button(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(QStringLiteral("Borrar"), parent);
    b->setObjectName(name);
    return b;
}

} // namespace

CountersPage::CountersPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet4"), parent)
{
    auto *grid = new QGridLayout(this);
    txtConexionsTotals = display(this, QStringLiteral("txtConexionsTotals"));
    txtSesionsObertes = display(this, QStringLiteral("txtSesionsObertes"));
    txtImpParcial = display(this, QStringLiteral("txtImpParcial"));
    txtImpTotal = display(this, QStringLiteral("txtImpTotal"));
    btnEsborrarTotal = button(this, QStringLiteral("btnEsborrarTotal"));
    btnEsborraGuardades = button(this, QStringLiteral("btnEsborraGuardades"));
    btnBorraImpParcial = button(this, QStringLiteral("btnBorraImpParcial"));
    btnBorraImpTotal = button(this, QStringLiteral("btnBorraImpTotal"));
    // Pairs each label with its display field and reset button, so the loop below can place them
    // in grid rows 0 to 3 in this order.
    const struct
    {
        const char *label;
        const char *caption;
        QLineEdit *field;
        QPushButton *reset;
    } rows[] = {
        {"lblSesionsTotals", "Sesiones Totales", txtConexionsTotals, btnEsborrarTotal},
        {"lblSesionsGuardades", "Sesiones Guardadas", txtSesionsObertes, btnEsborraGuardades},
        {"lblParcial", "Importe Parcial €", txtImpParcial, btnBorraImpParcial},
        {"lblTotal", "Importe Total €", txtImpTotal, btnBorraImpTotal},
    };
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(label(this, QLatin1String(r.label), QString::fromUtf8(r.caption)), row, 0);
        grid->addWidget(r.field, row, 1);
        grid->addWidget(r.reset, row, 2);
        ++row;
    }
    // The stretch in the empty column 3 and in the row after the last counter keeps the grid
    // packed into the top-left corner.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);

    connect(btnEsborrarTotal, &QPushButton::clicked, this, &CountersPage::btnEsborrarTotalClick);
    connect(btnEsborraGuardades, &QPushButton::clicked, this, &CountersPage::btnEsborraGuardadesClick);
    connect(btnBorraImpParcial, &QPushButton::clicked, this, &CountersPage::btnBorraImpParcialClick);
    connect(btnBorraImpTotal, &QPushButton::clicked, this, &CountersPage::btnBorraImpTotalClick);
}

void CountersPage::refresh()
{
    showCounters(counters::read(terminal().settings()));
}

void CountersPage::showCounters(const counters::Counters &values)
{
    txtConexionsTotals->setText(values.sessions);
    txtSesionsObertes->setText(values.savedSessions);
    txtImpParcial->setText(values.partialTakings);
    txtImpTotal->setText(values.totalTakings);
}

// counters::reset returns the text to show for the new value. When it fails, a warning is logged
// and the field keeps its old text.
void CountersPage::reset(counters::Counter counter, QLineEdit *field)
{
    IniFile settings = terminal().settings();
    const Result<QString> shown = counters::reset(settings, counter);
    if (!shown) {
        qCWarning(lcCounters) << "a counter could not be reset:" << shown.error();
        return;
    }
    field->setText(shown.value());
}

void CountersPage::btnEsborrarTotalClick()
{
    reset(counters::Counter::Sessions, txtConexionsTotals);
}

void CountersPage::btnEsborraGuardadesClick()
{
    reset(counters::Counter::SavedSessions, txtSesionsObertes);
}

void CountersPage::btnBorraImpParcialClick()
{
    reset(counters::Counter::PartialTakings, txtImpParcial);
}

void CountersPage::btnBorraImpTotalClick()
{
    // The dialog is localised with the password dialog's form texts in the terminal's current
    // language before it runs.
    TPasswordDlg dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::PasswordDlg), terminal().controllerFolder(), terminal().idiomaActual());
    // Either button closes it; the typed code decides.
    dialog.exec();
    if (accessCodeMatches(dialog.txtPassword->text())) {
        // The old value is logged before the reset, so the log still holds what was cleared.
        qCInfo(lcCounters) << "total takings reset, after" << txtImpTotal->text();
        reset(counters::Counter::TotalTakings, txtImpTotal);
        return;
    }
    qCWarning(lcCounters) << "wrong access code for resetting the total takings";
    terminal().asistent().show(MessageKind::Warning, message(QStringLiteral("c_19")));
}

// Blank stored codes fall back to the default code. verifyPassword accepts the stored form,
// whether it is a hash or plain text, and a plain form that matched is then replaced by a hash of
// the typed text.
bool CountersPage::accessCodeMatches(const QString &typed)
{
    IniFile settings = terminal().settings();
    QString stored = settings.readString(keys::settings, keys::codiImpTotal);
    // A blank code would let anyone through: it stands for the default.
    if (stored.trimmed().isEmpty()) {
        stored = QString::fromLatin1(DefaultAccessCode);
    }
    if (!crypto::verifyPassword(typed, stored)) {
        return false;
    }
    // Only a code that is not yet a hash is rewritten, so a hashed code does not cause a write on
    // every match.
    if (!crypto::isPasswordHash(stored)) {
        const QString hash = crypto::hashPassword(typed);
        // An empty hash means hashing failed; nothing is written and the plain form stays in use.
        if (!hash.isEmpty()) {
            // The settings accessor logs a failed write; the old form keeps working until then.
            std::ignore = settings.writeString(keys::settings, keys::codiImpTotal, hash);
        }
    }
    return true;
}

} // namespace tavolin
