/*
 * Builds four console pages that edit the menu tables in the database: applications, favourites,
 * link-group captions and link buttons. Every access goes through MenuPageDatabase::open, which
 * keeps one connection per page and reopens it only when the database path changes. The two grid
 * pages change rows through the dialogs and menucontent calls, and then refill the grid with
 * reload. The group and button pages load fields for the selected language (and group) on refresh,
 * and write a single caption or link each time a field is left. Errors appear as the console
 * assistant's balloons, and save failures on the link pages go only to the log.
 */
#include "admin/console/MenuPages.h"

#include "admin/console/Widgets.h"
#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "kiosk/Asistent.h"
#include "menus/AfegirAplicacioAlMenu.h"
#include "menus/AfegirFavoritosAlMenu.h"
#include "menus/Idiomes.h"
#include "menus/MenuContent.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMenuPages, "tavolin.console.menus")

namespace tavolin {

using consolewidgets::label;
using consolewidgets::lineEdit;

namespace {

// The object name is taken from a C string as Latin-1.
QPushButton *pageButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Each column pair is a header caption decoded as UTF-8 and a starting width in pixels. The table
// is read-only, selects one whole row at a time, and gives the spare width to the last column.
QTableWidget *grid(QWidget *parent, const char *name, const QList<std::pair<const char *, int>> &columns)
{
    auto *table = new QTableWidget(0, int(columns.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // Paths are long: one line a row, cut in the middle where they do not fit.
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideMiddle);
    for (int c = 0; c < columns.size(); ++c) {
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(columns[c].first)));
        table->setColumnWidth(c, columns[c].second);
    }
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The selected row survives a refill as far as it can. Row 5 with only 3 rows left selects row 2.
// No prior selection (-1) selects row 0. With no rows nothing is selected. setRowCount drops any
// rows beyond the new count.
void fillGrid(QTableWidget *table, const QList<QStringList> &rows)
{
    const int before = table->currentRow();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        }
    }
    if (!rows.isEmpty()) {
        table->selectRow(std::clamp(before, 0, int(rows.size()) - 1));
    }
}

// The entries follow idiomes::languages() in order. The shown text is the console label, and the
// pages map it back to a code with codeOfConsoleLabel.
QComboBox *languageList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    for (const idiomes::Language &language : idiomes::languages()) {
        list->addItem(language.consoleLabel.toString());
    }
    list->setCurrentIndex(0);
    return list;
}

// The console's messages are its own balloons.
void warn(Terminal &terminal, MessageKind kind, const QString &text)
{
    terminal.consoleAsistent().show(kind, text);
}

// Only a Yes counts. Any other answer gives false.
bool confirm(Terminal &terminal, const QString &text)
{
    return terminal.consoleAsistent().show(MessageKind::Question, text, MessageButtons::YesNo) == MessageResult::Yes;
}

} // namespace

// The file name is appended directly, so the folder must already end with its separator:
// "D:/tav/BD/" gives "D:/tav/BD/data.mdb". With no console settings, the terminal's "BD/" folder
// is used. A failed open is logged and returns null, which every caller treats as having no
// database.
Database *MenuPageDatabase::open(Terminal &terminal)
{
    const ConsoleSettings *console = terminal.console();
    const QString path =
        (console ? console->databaseFolder() : terminal.path(QStringLiteral("BD/"))) + QStringLiteral("data.mdb");
    if (m_db.isOpen() && m_db.path() == path) {
        return &m_db;
    }
    m_db.close();
    const Status opened = m_db.open(path);
    if (!opened) {
        qCWarning(lcMenuPages).noquote() << "menu tables not opened:" << opened.error();
        return nullptr;
    }
    return &m_db;
}

// ---------------------------------------------------------------------------------------------

ApplicationsMenuPage::ApplicationsMenuPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet2"), parent)
{
    // The column order matches the cells built in reload: name, program, picture and folder.
    DBGMenuAplicacions = grid(this, "DBGMenuAplicacions",
        {{"Nombre de la Aplicación", 150}, {"Ejecutable", 200}, {"Imagen", 140}, {"Iniciar en", 100}});
    btnAfegirAplicacions = pageButton(this, "btnAfegirAplicacions", QStringLiteral("&Añadir"));
    btnEditarAplicacions = pageButton(this, "btnEditarAplicacions", QStringLiteral("&Editar"));
    btnEliminaAplicacions = pageButton(this, "btnEliminaAplicacions", QStringLiteral("E&liminar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGMenuAplicacions, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAfegirAplicacions);
    buttons->addWidget(btnEditarAplicacions);
    buttons->addWidget(btnEliminaAplicacions);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnAfegirAplicacions, &QPushButton::clicked, this, &ApplicationsMenuPage::btnAfegirAplicacionsClick);
    connect(btnEditarAplicacions, &QPushButton::clicked, this, &ApplicationsMenuPage::btnEditarAplicacionsClick);
    // A double click on a row runs the same edit as the button.
    connect(
        DBGMenuAplicacions, &QTableWidget::cellDoubleClicked, this, &ApplicationsMenuPage::btnEditarAplicacionsClick);
    connect(btnEliminaAplicacions, &QPushButton::clicked, this, &ApplicationsMenuPage::btnEliminaAplicacionsClick);
}

// On a missing database or a failed query the grid keeps its old contents and false is returned.
// Only refresh reports it (c_6); the button handlers ignore the result.
bool ApplicationsMenuPage::reload()
{
    Database *db = m_db.open(terminal());
    const Result<QList<menucontent::Application>> rows = db
        ? menucontent::applications(*db)
        : Result<QList<menucontent::Application>>::failure(QStringLiteral("no database"));
    if (!rows) {
        return false;
    }
    QList<QStringList> cells;
    for (const menucontent::Application &row : rows.value()) {
        cells.append({row.name, row.program, row.picture, row.folder});
    }
    fillGrid(DBGMenuAplicacions, cells);
    return true;
}

void ApplicationsMenuPage::refresh()
{
    if (!reload()) {
        warn(terminal(), MessageKind::Error, message(QStringLiteral("c_6")));
    }
}

// Rows are identified by the text of the first column. With no current row the result is empty.
QString ApplicationsMenuPage::currentName() const
{
    const QTableWidgetItem *item = DBGMenuAplicacions->item(DBGMenuAplicacions->currentRow(), 0);
    return item ? item->text() : QString();
}

void ApplicationsMenuPage::btnAfegirAplicacionsClick()
{
    // The database is opened only after the dialog is accepted, so a cancel touches nothing.
    TfrmAfegirAplicacio dialog(terminal(), window());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Database *db = m_db.open(terminal());
    if (!db || !menucontent::addApplication(*db, dialog.application())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_13")));
        return;
    }
    reload();
}

void ApplicationsMenuPage::btnEditarAplicacionsClick()
{
    const int row = DBGMenuAplicacions->currentRow();
    if (row < 0) {
        return;
    }
    Database *db = m_db.open(terminal());
    // The record is read from the database, not from the grid, so fields the grid does not show go
    // into the dialog too. The first row whose name matches is used. If the read fails or nothing
    // matches, the dialog gets only the name.
    const Result<QList<menucontent::Application>> rows =
        db ? menucontent::applications(*db) : Result<QList<menucontent::Application>>::failure(QString());
    const QString name = currentName();
    menucontent::Application current{name, {}, {}, {}, false};
    if (rows) {
        for (const menucontent::Application &candidate : rows.value()) {
            if (candidate.name == name) {
                current = candidate;
                break;
            }
        }
    }
    TfrmAfegirAplicacio dialog(terminal(), window());
    dialog.setApplication(current);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Opened again after the modal dialog. The update is keyed by the name from before editing, so
    // a renamed application replaces its old row.
    db = m_db.open(terminal());
    if (!db || !menucontent::editApplication(*db, name, dialog.application())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_14")));
        return;
    }
    reload();
}

void ApplicationsMenuPage::btnEliminaAplicacionsClick()
{
    // Needs a selected row and a Yes before anything is opened.
    if (DBGMenuAplicacions->currentRow() < 0 || !confirm(terminal(), message(QStringLiteral("c_15")))) {
        return;
    }
    Database *db = m_db.open(terminal());
    if (!db || !menucontent::removeApplication(*db, currentName())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_14")));
        return;
    }
    reload();
}

// ---------------------------------------------------------------------------------------------

FavouritesMenuPage::FavouritesMenuPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet3"), parent)
{
    // The column order matches the cells built in reload: name, address and picture.
    DBGMenuFavoritos = grid(this, "DBGMenuFavoritos", {{"Nombre", 170}, {"Dirección", 260}, {"Imagen", 160}});
    btnAfegirFavoritos = pageButton(this, "btnAfegirFavoritos", QStringLiteral("&Añadir"));
    btnEditarFavoritos = pageButton(this, "btnEditarFavoritos", QStringLiteral("&Editar"));
    btnEliminarFavoritos = pageButton(this, "btnEliminarFavoritos", QStringLiteral("E&liminar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGMenuFavoritos, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAfegirFavoritos);
    buttons->addWidget(btnEditarFavoritos);
    buttons->addWidget(btnEliminarFavoritos);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnAfegirFavoritos, &QPushButton::clicked, this, &FavouritesMenuPage::btnAfegirFavoritosClick);
    connect(btnEditarFavoritos, &QPushButton::clicked, this, &FavouritesMenuPage::btnEditarFavoritosClick);
    connect(DBGMenuFavoritos, &QTableWidget::cellDoubleClicked, this, &FavouritesMenuPage::btnEditarFavoritosClick);
    connect(btnEliminarFavoritos, &QPushButton::clicked, this, &FavouritesMenuPage::btnEliminarFavoritosClick);
}

bool FavouritesMenuPage::reload()
{
    Database *db = m_db.open(terminal());
    const Result<QList<menucontent::Favourite>> rows = db
        ? menucontent::favourites(*db)
        : Result<QList<menucontent::Favourite>>::failure(QStringLiteral("no database"));
    if (!rows) {
        return false;
    }
    QList<QStringList> cells;
    for (const menucontent::Favourite &row : rows.value()) {
        cells.append({row.name, row.address, row.picture});
    }
    fillGrid(DBGMenuFavoritos, cells);
    return true;
}

void FavouritesMenuPage::refresh()
{
    if (!reload()) {
        warn(terminal(), MessageKind::Error, message(QStringLiteral("c_7")));
    }
}

QString FavouritesMenuPage::currentName() const
{
    const QTableWidgetItem *item = DBGMenuFavoritos->item(DBGMenuFavoritos->currentRow(), 0);
    return item ? item->text() : QString();
}

void FavouritesMenuPage::btnAfegirFavoritosClick()
{
    TfrmAfegirFavoritos dialog(terminal(), window());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Database *db = m_db.open(terminal());
    if (!db || !menucontent::addFavourite(*db, dialog.favourite())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_16")));
        return;
    }
    reload();
}

void FavouritesMenuPage::btnEditarFavoritosClick()
{
    const int row = DBGMenuFavoritos->currentRow();
    if (row < 0) {
        return;
    }
    const QString name = currentName();
    // Unlike applications, a favourite's dialog is filled from the grid's own cells. A missing
    // cell gives empty text.
    const auto cell = [this, row](int column) {
        const QTableWidgetItem *item = DBGMenuFavoritos->item(row, column);
        return item ? item->text() : QString();
    };
    TfrmAfegirFavoritos dialog(terminal(), window());
    dialog.setFavourite({name, cell(1), cell(2)});
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    Database *db = m_db.open(terminal());
    // Keyed by the name from before editing, so renaming replaces the old row.
    if (!db || !menucontent::editFavourite(*db, name, dialog.favourite())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_17")));
        return;
    }
    reload();
}

void FavouritesMenuPage::btnEliminarFavoritosClick()
{
    if (DBGMenuFavoritos->currentRow() < 0 || !confirm(terminal(), message(QStringLiteral("c_18")))) {
        return;
    }
    Database *db = m_db.open(terminal());
    // The row to remove is named by the first column of the current row.
    if (!db || !menucontent::removeFavourite(*db, currentName())) {
        warn(terminal(), MessageKind::Warning, message(QStringLiteral("c_17")));
        return;
    }
    reload();
}

// ---------------------------------------------------------------------------------------------

LinkGroupsPage::LinkGroupsPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet11"), parent)
{
    lblIdiomaGrups = label(this, QStringLiteral("lblIdiomaGrups"), QStringLiteral("Idioma"));
    cbIdiomaGrup = languageList(this, "cbIdiomaGrup");
    auto *form = new QFormLayout(this);
    form->addRow(lblIdiomaGrups, cbIdiomaGrup);
    // There are five groups, numbered 1 to 5 in captions, object names and saves, and stored at
    // index g. Leaving a field saves only its own group.
    for (int g = 0; g < 5; ++g) {
        const QString number = QString::number(g + 1);
        txtGrup[g] = lineEdit(this, QStringLiteral("txtGrup") + number);
        txtGrup[g]->setMaxLength(90);
        form->addRow(label(this, QStringLiteral("lblGrup") + number, QStringLiteral("Grupo ") + number), txtGrup[g]);
        m_console.onLeave(txtGrup[g], [this, g] {
            saveGroup(g + 1);
        });
    }
    // The first language is selected inside languageList before this connection exists, so
    // construction itself loads nothing.
    connect(cbIdiomaGrup, &QComboBox::currentTextChanged, this, [this] {
        refresh();
    });
}

void LinkGroupsPage::refresh()
{
    // A label that maps to no language code leaves the fields as they are.
    const QString code = idiomes::codeOfConsoleLabel(cbIdiomaGrup->currentText());
    if (code.isEmpty()) {
        return;
    }
    Database *db = m_db.open(terminal());
    const Result<std::array<QString, 5>> captions =
        db ? menucontent::groupCaptions(*db, code) : Result<std::array<QString, 5>>::failure(QString());
    if (!captions) {
        warn(terminal(), MessageKind::Error, message(QStringLiteral("c_6")));
        return;
    }
    // Caption g goes to field g, which is group g+1.
    for (int g = 0; g < 5; ++g) {
        txtGrup[g]->setText(captions.value()[g]);
    }
}

// group is 1-based, so its field is txtGrup[group - 1]. An unknown language or an unopened
// database skips the save without a message.
void LinkGroupsPage::saveGroup(int group)
{
    const QString code = idiomes::codeOfConsoleLabel(cbIdiomaGrup->currentText());
    Database *db = code.isEmpty() ? nullptr : m_db.open(terminal());
    if (!db) {
        return;
    }
    // A failed save is silent; the field keeps what was typed.
    const Status saved = menucontent::saveGroupCaption(*db, code, group, txtGrup[group - 1]->text());
    if (!saved) {
        qCWarning(lcMenuPages).noquote() << "group caption not saved:" << saved.error();
    }
}

// ---------------------------------------------------------------------------------------------

LinkButtonsPage::LinkButtonsPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet10"), parent)
{
    cbIdioma = languageList(this, "cbIdioma");
    cbGrup = new QComboBox(this);
    cbGrup->setObjectName(QStringLiteral("cbGrup"));
    // Editable, so any text can be typed. groupOfText returning 0 means the text names no group,
    // and refresh and saveButton then do nothing.
    cbGrup->setEditable(true);
    cbGrup->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    cbGrup->setCurrentIndex(0);
    auto *layout = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;
    lists->addWidget(label(this, QStringLiteral("lblIdioma"), QStringLiteral("Idioma")));
    lists->addWidget(cbIdioma);
    lists->addSpacing(24);
    lists->addWidget(label(this, QStringLiteral("lblGrup"), QStringLiteral("Grupo")));
    lists->addWidget(cbGrup);
    lists->addStretch(1);
    layout->addLayout(lists);
    auto *fields = new QGridLayout;
    // There are four rows, each a caption (at most 50 characters) and a link. Leaving either field
    // of row n saves button n+1 with both of its texts.
    for (int n = 0; n < 4; ++n) {
        const QString number = QString::number(n + 1);
        txtBoto[n] = lineEdit(this, QStringLiteral("txtBoto") + number);
        txtBoto[n]->setMaxLength(50);
        txtLink[n] = lineEdit(this, QStringLiteral("txtLink") + number);
        fields->addWidget(
            label(this, QStringLiteral("lbltextBoto") + number, QStringLiteral("Texto botón ") + number), n, 0);
        fields->addWidget(txtBoto[n], n, 1);
        fields->addWidget(
            label(this, QStringLiteral("lbllinkBoto") + number, QStringLiteral("Enlace botón ") + number), n, 2);
        fields->addWidget(txtLink[n], n, 3);
        for (QLineEdit *field : {txtBoto[n], txtLink[n]}) {
            m_console.onLeave(field, [this, n] {
                saveButton(n + 1);
            });
        }
    }
    // The link column gets twice the spare width of the caption column.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 2);
    layout->addLayout(fields);
    layout->addStretch(1);
    // A change in either list reloads the four buttons for the new language and group.
    connect(cbIdioma, &QComboBox::currentTextChanged, this, [this] {
        refresh();
    });
    connect(cbGrup, &QComboBox::currentTextChanged, this, [this] {
        refresh();
    });
}

void LinkButtonsPage::refresh()
{
    const QString code = idiomes::codeOfConsoleLabel(cbIdioma->currentText());
    const int group = menucontent::groupOfText(cbGrup->currentText());
    if (code.isEmpty() || group == 0) {
        return;
    }
    Database *db = m_db.open(terminal());
    using Links = std::array<menucontent::Link, 4>;
    // A missing database and a failed query both end in the same c_6 balloon, and the fields keep
    // their old texts.
    const Result<Links> links = db ? menucontent::links(*db, code, group) : Result<Links>::failure(QString());
    if (!links) {
        warn(terminal(), MessageKind::Error, message(QStringLiteral("c_6")));
        return;
    }
    for (int n = 0; n < 4; ++n) {
        txtBoto[n]->setText(links.value()[n].caption);
        txtLink[n]->setText(links.value()[n].address);
    }
}

// num is 1-based. The caption and address of that row are written together, so leaving one field
// also rewrites the other.
void LinkButtonsPage::saveButton(int num)
{
    const QString code = idiomes::codeOfConsoleLabel(cbIdioma->currentText());
    const int group = menucontent::groupOfText(cbGrup->currentText());
    Database *db = code.isEmpty() || group == 0 ? nullptr : m_db.open(terminal());
    if (!db) {
        return;
    }
    const Status saved =
        menucontent::saveLink(*db, code, group, num, {txtBoto[num - 1]->text(), txtLink[num - 1]->text()});
    if (!saved) {
        qCWarning(lcMenuPages).noquote() << "link button not saved:" << saved.error();
    }
}

} // namespace tavolin
