/*
 * Two console pages edit lists held by one shared RestrictionStore: allowed programs with their
 * copy counts, and window titles. Only RestrictionsPage opens the store, reconnecting on each
 * refresh to the folder its callback returns; WindowTitlesPage reads only while the store is
 * connected, so its grid stays empty until then. Both pages fill a read-only grid from the store,
 * add or edit through a dialog, ask Yes/No before deleting and reload after every attempt, keeping
 * the selected row where possible. Store failures are logged under lcRestrictionsPage and shown
 * through the console assistant.
 */
#include "admin/console/RestrictionsPage.h"

#include "admin/AfegirCaptionAlMenu.h"
#include "admin/NovaRestriccio.h"
#include "admin/RestrictionStore.h"
#include "app/Terminal.h"
#include "kiosk/Asistent.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcRestrictionsPage, "tavolin.console.restrictions")

namespace tavolin {

namespace {

QPushButton *pageButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // autoDefault off keeps these buttons from becoming the default button that Enter presses.
    button->setAutoDefault(false);
    return button;
}

// A read-only grid with bold titles, one row selected at a time.
QTableWidget *grid(QWidget *parent, const char *name, const QStringList &titles, const QList<int> &widths)
{
    // One column per title and no rows; rows come only from the reload functions.
    auto *table = new QTableWidget(0, int(titles.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    table->horizontalHeader()->setFont(bold);
    for (int c = 0; c < titles.size(); ++c) {
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(titles.at(c)));
        // A column with no width given falls back to 200, so a third title beside {340, 180} would
        // get 200.
        table->setColumnWidth(c, widths.value(c, 200));
    }
    // The last column then stretches over whatever width is left.
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QVBoxLayout *gridWithButtons(QWidget *page, QTableWidget *table, std::initializer_list<QPushButton *> buttons)
{
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(table, 1);
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons) {
        row->addWidget(button);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return layout;
}

QString cellText(const QTableWidget *table, int row, int column)
{
    // With no current row (-1) or no item in that cell the text is empty, so callers never touch a
    // missing item.
    const QTableWidgetItem *item = row >= 0 ? table->item(row, column) : nullptr;
    return item ? item->text() : QString();
}

void reselect(QTableWidget *table, int row)
{
    if (table->rowCount() > 0) {
        // Clamps a remembered row into the new range: after deleting row 4 of 5 the grid has 4
        // rows and row 3 is selected; an empty grid selects nothing.
        table->selectRow(std::clamp(row, 0, table->rowCount() - 1));
    }
}

} // namespace

RestrictionsPage::RestrictionsPage(
    ConsoleServices &console, RestrictionStore &store, std::function<QString()> databaseFolder, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet1"), parent)
    , m_store(store)
    , m_databaseFolder(std::move(databaseFolder))
{
    DBGREstriccioAplicacions = grid(this, "DBGREstriccioAplicacions",
        {QStringLiteral("Nombre del Ejecutable"), QStringLiteral("Ejecuciones Simultaneas")}, {340, 180});
    btnAfegir = pageButton(this, "btnAfegir", QStringLiteral("&Añadir"));
    btnEditar = pageButton(this, "btnEditar", QStringLiteral("&Editar"));
    btnTreure = pageButton(this, "btnTreure", QStringLiteral("E&liminar"));
    gridWithButtons(this, DBGREstriccioAplicacions, {btnAfegir, btnEditar, btnTreure});
    connect(btnAfegir, &QPushButton::clicked, this, &RestrictionsPage::btnAfegirClick);
    connect(btnEditar, &QPushButton::clicked, this, &RestrictionsPage::btnEditarClick);
    // A double-click on any cell opens the same edit dialog as the button; the row and column it
    // passes are dropped and the current row is used.
    connect(DBGREstriccioAplicacions, &QTableWidget::cellDoubleClicked, this, &RestrictionsPage::btnEditarClick);
    connect(btnTreure, &QPushButton::clicked, this, &RestrictionsPage::btnTreureClick);
}

void RestrictionsPage::refresh()
{
    // Any failure, whether opening or listing, shows c_4; the details go to the log only.
    if (!reconnect()) {
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_4")));
    }
}

bool RestrictionsPage::reconnect()
{
    // The connection follows the database folder field, which the operator may have changed.
    const Status connected = m_store.connect(m_databaseFolder());
    // On failure the grid is emptied so rows from an earlier folder are not left showing.
    if (!connected) {
        qCWarning(lcRestrictionsPage).noquote() << "cannot open the database:" << connected.error();
        DBGREstriccioAplicacions->setRowCount(0);
        return false;
    }
    return reload();
}

bool RestrictionsPage::reload()
{
    // Remembered before the refill so reselect can restore it afterwards.
    const int selected = selectedRow();
    const auto rows = m_store.programs();
    if (!rows) {
        qCWarning(lcRestrictionsPage).noquote() << "cannot list the allowed programs:" << rows.error();
        DBGREstriccioAplicacions->setRowCount(0);
        return false;
    }
    // The grid is sized to the store's list and every cell replaced; the table takes ownership of
    // each new item, and column 1 shows maxExe as a decimal number.
    DBGREstriccioAplicacions->setRowCount(int(rows.value().size()));
    for (int r = 0; r < rows.value().size(); ++r) {
        const restrictions::ProgramRule &rule = rows.value().at(r);
        DBGREstriccioAplicacions->setItem(r, 0, new QTableWidgetItem(rule.name));
        DBGREstriccioAplicacions->setItem(r, 1, new QTableWidgetItem(QString::number(rule.maxExe)));
    }
    reselect(DBGREstriccioAplicacions, selected);
    return true;
}

int RestrictionsPage::selectedRow() const
{
    return DBGREstriccioAplicacions->currentRow();
}

void RestrictionsPage::btnAfegirClick()
{
    // A modal dialog on the stack, localised to the current language before it is shown.
    TfrmNovaRestriccio dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::NovaRestriccio), terminal().controllerFolder(), terminal().idiomaActual());
    // A new entry starts with "0" copies and an empty name.
    dialog.txtNumExecucions->setText(QStringLiteral("0"));
    dialog.txtNomAplicacio->clear();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Both values reach the store as the typed text; a failure shows c_3, and the grid is reloaded
    // whether or not the add worked.
    const Status added = m_store.addProgram(dialog.txtNomAplicacio->text(), dialog.txtNumExecucions->text());
    if (!added) {
        qCWarning(lcRestrictionsPage).noquote() << "allowed program not added:" << added.error();
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_3")));
    }
    reload();
}

void RestrictionsPage::btnEditarClick()
{
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    // The old name is kept as the key the store uses to find the entry, so the dialog can rename
    // it.
    const QString was = cellText(DBGREstriccioAplicacions, row, 0);
    TfrmNovaRestriccio dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::NovaRestriccio), terminal().controllerFolder(), terminal().idiomaActual());
    // Prefilled from the grid's cells, so the dialog shows what the grid showed rather than a
    // fresh read.
    dialog.txtNumExecucions->setText(cellText(DBGREstriccioAplicacions, row, 1));
    dialog.txtNomAplicacio->setText(was);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const Status edited = m_store.editProgram(was, dialog.txtNomAplicacio->text(), dialog.txtNumExecucions->text());
    if (!edited) {
        qCWarning(lcRestrictionsPage).noquote() << "allowed program not changed:" << edited.error();
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_9")));
    }
    reload();
}

void RestrictionsPage::btnTreureClick()
{
    const int row = selectedRow();
    if (row < 0) {
        return;
    }
    Asistent &asistent = terminal().consoleAsistent();
    // Any answer but Yes leaves the entry in place.
    if (asistent.show(MessageKind::Question, message(QStringLiteral("c_8")), MessageButtons::YesNo) !=
        MessageResult::Yes) {
        return;
    }
    // Deleted by the name in column 0 of the selected row.
    const Status removed = m_store.removeProgram(cellText(DBGREstriccioAplicacions, row, 0));
    if (!removed) {
        qCWarning(lcRestrictionsPage).noquote() << "allowed program not deleted:" << removed.error();
        asistent.show(MessageKind::Error, message(QStringLiteral("c_9")));
    }
    reload();
}

WindowTitlesPage::WindowTitlesPage(ConsoleServices &console, RestrictionStore &store, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet7"), parent)
    , m_store(store)
{
    DBGCaptions = grid(this, "DBGCaptions", {QStringLiteral("Titulo de la Ventana")}, {520});
    btnAfegirCaption = pageButton(this, "btnAfegirCaption", QStringLiteral("&Añadir"));
    btnEditarCaption = pageButton(this, "btnEditarCaption", QStringLiteral("&Editar"));
    btnEliminarCaption = pageButton(this, "btnEliminarCaption", QStringLiteral("E&liminar"));
    gridWithButtons(this, DBGCaptions, {btnAfegirCaption, btnEditarCaption, btnEliminarCaption});
    connect(btnAfegirCaption, &QPushButton::clicked, this, &WindowTitlesPage::btnAfegirCaptionClick);
    connect(btnEditarCaption, &QPushButton::clicked, this, &WindowTitlesPage::btnEditarCaptionClick);
    connect(DBGCaptions, &QTableWidget::cellDoubleClicked, this, &WindowTitlesPage::btnEditarCaptionClick);
    connect(btnEliminarCaption, &QPushButton::clicked, this, &WindowTitlesPage::btnEliminarCaptionClick);
}

void WindowTitlesPage::refresh()
{
    if (!reload()) {
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_7")));
    }
}

bool WindowTitlesPage::reload()
{
    const int selected = DBGCaptions->currentRow();
    // This page never connects the store itself; when it is not connected a failure is made up
    // here, which empties the grid and makes refresh show c_7.
    const auto captions =
        m_store.isConnected() ? m_store.captions() : Result<QStringList>::failure(QStringLiteral("no database"));
    if (!captions) {
        qCWarning(lcRestrictionsPage).noquote() << "cannot list the window titles:" << captions.error();
        DBGCaptions->setRowCount(0);
        return false;
    }
    DBGCaptions->setRowCount(int(captions.value().size()));
    for (int r = 0; r < captions.value().size(); ++r) {
        DBGCaptions->setItem(r, 0, new QTableWidgetItem(captions.value().at(r)));
    }
    reselect(DBGCaptions, selected);
    return true;
}

void WindowTitlesPage::btnAfegirCaptionClick()
{
    TfrmAfegirCaption dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::AfegirCaption), terminal().controllerFolder(), terminal().idiomaActual());
    dialog.txtCaption->clear();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A failure shows c_22; the reload runs either way.
    const Status added = m_store.addCaption(dialog.txtCaption->text());
    if (!added) {
        qCWarning(lcRestrictionsPage).noquote() << "window title not added:" << added.error();
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_22")));
    }
    reload();
}

void WindowTitlesPage::btnEditarCaptionClick()
{
    const int row = DBGCaptions->currentRow();
    if (row < 0) {
        return;
    }
    // As with programs, the old title is the key passed to editCaption, so the store can find the
    // entry being changed.
    const QString was = cellText(DBGCaptions, row, 0);
    TfrmAfegirCaption dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::AfegirCaption), terminal().controllerFolder(), terminal().idiomaActual());
    dialog.txtCaption->setText(was);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const Status edited = m_store.editCaption(was, dialog.txtCaption->text());
    if (!edited) {
        qCWarning(lcRestrictionsPage).noquote() << "window title not changed:" << edited.error();
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_23")));
    }
    reload();
}

void WindowTitlesPage::btnEliminarCaptionClick()
{
    const int row = DBGCaptions->currentRow();
    if (row < 0) {
        return;
    }
    Asistent &asistent = terminal().consoleAsistent();
    if (asistent.show(MessageKind::Question, message(QStringLiteral("c_18")), MessageButtons::YesNo) !=
        MessageResult::Yes) {
        return;
    }
    // Removed by the title text of the selected row; a failure shows c_9, the same message the
    // program page uses for its own failures.
    const Status removed = m_store.removeCaption(cellText(DBGCaptions, row, 0));
    if (!removed) {
        qCWarning(lcRestrictionsPage).noquote() << "window title not deleted:" << removed.error();
        asistent.show(MessageKind::Error, message(QStringLiteral("c_9")));
    }
    reload();
}

} // namespace tavolin
