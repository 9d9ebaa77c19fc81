/*
 * Builds the saved-sessions page of the console and keeps it in step with the session store.
 * refresh() picks the mode: a three-column grid with edit and delete buttons, or in FTP mode two
 * buttons that fetch the shared list into a local file for hand editing and upload it back.
 * reload() fills the grid from m_store, and the edit and delete handlers act on the current row
 * and then call reload(). TmConectaBDSesions retries reaching the store every 10 s until it
 * succeeds. TmEsborraSesions hands the purge of the FTP list to a worker thread, which posts
 * purgeFinished back to the interface thread to join it, release the store and run the counter
 * upload. m_listStore carries the store from the edit's fetch to its upload.
 */
#include "admin/console/SessionsPage.h"

#include "admin/Configuracio.h"
#include "admin/console/FtpPage.h"
#include "app/Terminal.h"
#include "data/Storage.h"
#include "kiosk/Asistent.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "net/PujaContadors.h"
#include "platform/Platform.h"
#include "sessions/EditarUsuaris.h"
#include "sessions/FtpSessionStore.h"
#include "sessions/LocalSessionStore.h"
#include "sessions/SavedSessions.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionUpkeep.h"
#include "sessions/UsuarisList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSessionsPage, "tavolin.console.sessions")

namespace tavolin {

namespace {

// Column indexes in the order of the header titles set in the constructor.
enum Column { UserColumn, TimeColumn, ExpiryColumn };

// These two messages are shown as written; every other outcome text is looked up through
// message().
const QString ServerNotAnswering = QStringLiteral("El Servidor FTP no responde");
const QString FolderMissing = QStringLiteral("El Directorio FTP no existe");

// The button is owned by parent, and its object name lets it be found by name.
QPushButton *pageButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// m_never keeps this text until localise() replaces it.
SessionsPage::SessionsPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabSheet6"), parent)
    , m_never(QStringLiteral("indefinido"))
{
    // Starts with no rows; reload() sets the row count from the store.
    DBGAdministraSesion = new QTableWidget(0, 3, this);
    DBGAdministraSesion->setObjectName(QStringLiteral("DBGAdministraSesion"));
    // Whole-row single selection with no in-place editing, so changes go only through the edit
    // dialog and the delete prompt.
    DBGAdministraSesion->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGAdministraSesion->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGAdministraSesion->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGAdministraSesion->verticalHeader()->hide();
    const char *titles[] = {"Nombre de Usuario", "Tiempo Restante", "Fecha Caducidad"};
    const int widths[] = {213, 207, 203};
    for (int c = 0; c < 3; ++c) {
        DBGAdministraSesion->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(titles[c])));
        DBGAdministraSesion->setColumnWidth(c, widths[c]);
    }
    btnEditarUsuaris = pageButton(this, "btnEditarUsuaris", QStringLiteral("&Editar"));
    btnEliminaUsuaris = pageButton(this, "btnEliminaUsuaris", QStringLiteral("E&liminar"));
    btnSubirArchivo = pageButton(this, "btnSubirArchivo", QStringLiteral("&Subir Archivo Ftp"));
    btnEditarArchivo = pageButton(this, "btnEditarArchivo", QStringLiteral("&Editar Archivo"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGAdministraSesion, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEditarUsuaris);
    buttons->addWidget(btnEliminaUsuaris);
    buttons->addWidget(btnSubirArchivo);
    buttons->addWidget(btnEditarArchivo);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Hidden until refresh() finds FTP mode.
    btnSubirArchivo->hide();
    btnEditarArchivo->hide();

    TmConectaBDSesions = new QTimer(this);
    TmConectaBDSesions->setObjectName(QStringLiteral("TmConectaBDSesions"));
    // 10000 ms is 10 s. The timer repeats until TmConectaBDSesionsTimer stops it once the store is
    // reached.
    TmConectaBDSesions->setInterval(10000);

    connect(btnEditarUsuaris, &QPushButton::clicked, this, &SessionsPage::btnEditarUsuarisClick);
    // A double-click on any cell runs the same handler as the Edit button, which works on the
    // current row.
    connect(DBGAdministraSesion, &QTableWidget::cellDoubleClicked, this, &SessionsPage::btnEditarUsuarisClick);
    connect(btnEliminaUsuaris, &QPushButton::clicked, this, &SessionsPage::btnEliminaUsuarisClick);
    connect(TmConectaBDSesions, &QTimer::timeout, this, &SessionsPage::TmConectaBDSesionsTimer);

    TmEsborraSesions = new QTimer(this);
    TmEsborraSesions->setObjectName(QStringLiteral("TmEsborraSesions"));
    TmEsborraSesions->setInterval(10000);
    // Single shot, so one timeout starts at most one purge.
    TmEsborraSesions->setSingleShot(true);
    connect(TmEsborraSesions, &QTimer::timeout, this, &SessionsPage::TmEsborraSesionsTimer);
    connect(btnEditarArchivo, &QPushButton::clicked, this, &SessionsPage::btnEditarArchivoClick);
    connect(btnSubirArchivo, &QPushButton::clicked, this, &SessionsPage::btnSubirArchivoClick);
}

SessionsPage::~SessionsPage()
{
    // A joinable std::thread that is destroyed calls std::terminate. The worker is told to cancel
    // so the join does not wait on a slow server.
    if (m_purge.joinable()) {
        m_purgeStore->cancel();
        m_purge.join();
    }
}

void SessionsPage::TmEsborraSesionsTimer()
{
    // Stopped here as well, in case the handler is called directly rather than by the timer.
    TmEsborraSesions->stop();
    // Only one purge runs at a time; a second call while one runs does nothing.
    if (m_purgeRunning) {
        return;
    }
    SavedSessions *sessions = terminal().savedSessions();
    Clock *clock = terminal().platform().clock.get();
    std::unique_ptr<FtpSessionStore> store = sessions ? sessions->createListStore() : nullptr;
    // Without a store or a clock no thread starts, but purgeFinished still runs, so the counter
    // upload is not skipped.
    if (!store || !clock) {
        purgeFinished();
        return;
    }
    // Everything the worker needs is taken here, on the interface thread.
    m_purgeStore = std::move(store);
    m_purgeRunning = true;
    // The worker gets its own shared reference to the store and the date taken on this thread; it
    // touches this object only to post purgeFinished.
    m_purge = std::thread([this, store = m_purgeStore, today = clock->today()]() {
        if (const StoreOutcome opened = store->open(); opened.ok()) {
            const Result<int> purged = store->purge(today);
            if (!purged) {
                qCWarning(lcSessionsPage).noquote() << "the purge of the FTP list failed:" << purged.error();
            }
        } else {
            qCInfo(lcSessionsPage).noquote() << "no purge of the FTP list:" << opened.detail;
        }
        // A queued call runs purgeFinished on the thread that owns this page, so the join and the
        // reset happen there and never on the worker itself.
        QMetaObject::invokeMethod(this, &SessionsPage::purgeFinished, Qt::QueuedConnection);
    });
}

void SessionsPage::purgeFinished()
{
    // On the worker's path the thread has posted its last call and is ending, so the join is
    // short. On the early-return path there is no thread to join.
    if (m_purge.joinable()) {
        m_purge.join();
    }
    m_purgeStore.reset();
    m_purgeRunning = false;
    // The counter upload runs after every purge attempt, whether the purge succeeded, failed or
    // never started.
    if (TfrmConfiguracio *console = terminal().configuracio()) {
        console->ftp().counterUpload().TmPujaContadorsTimer();
    }
}

bool SessionsPage::listOutcome(int error)
{
    Asistent &asistent = terminal().asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    // The int is cast back to StoreError. Only None returns true; each known error gets its own
    // warning, and any other value gets the generic "c_20" text.
    switch (StoreError(error)) {
    case StoreError::None:
        return true;
    case StoreError::ServerNotAnswering:
        asistent.show(MessageKind::Warning, ServerNotAnswering);
        return false;
    case StoreError::FolderMissing:
        asistent.show(MessageKind::Warning, FolderMissing);
        return false;
    case StoreError::Gone:
        asistent.show(MessageKind::Warning, message(QStringLiteral("c_llistacanviada")));
        return false;
    default:
        asistent.show(MessageKind::Warning, message(QStringLiteral("c_20")));
        return false;
    }
}

void SessionsPage::btnEditarArchivoClick()
{
    SavedSessions *sessions = terminal().savedSessions();
    // The store is kept in m_listStore, so a later upload goes over the same list this edit
    // fetched.
    m_listStore = sessions ? sessions->createListStore() : nullptr;
    if (!m_listStore) {
        return;
    }
    StoreOutcome outcome = m_listStore->open();
    if (outcome.ok()) {
        outcome = m_listStore->fetchForEdit();
        if (!outcome.ok()) {
            // Without the server's list there is nothing sound to edit.
            qCWarning(lcSessionsPage).noquote() << "the FTP list was not fetched:" << outcome.detail;
            // Any fetch failure is reported to the operator as the server not answering, whatever
            // its detail.
            outcome.error = StoreError::ServerNotAnswering;
        }
    }
    if (!listOutcome(int(outcome.error))) {
        return;
    }
    const QString local = terminal().path(usuaris::FileName);
    // The editor opens the local copy with the controller folder as its working folder. A failure
    // to start is only logged.
    const Status started = terminal().platform().shell->runCommand(
        terminal().platform().config.editorCommand(), {local}, terminal().controllerFolder(), WindowMode::Normal);
    if (!started) {
        qCWarning(lcSessionsPage).noquote() << "the editor did not start:" << started.error();
    }
}

void SessionsPage::btnSubirArchivoClick()
{
    SavedSessions *sessions = terminal().savedSessions();
    // Reuses the store left by the edit. A new store is made only when no edit came first.
    if (!m_listStore) {
        m_listStore = sessions ? sessions->createListStore() : nullptr;
    }
    if (!m_listStore) {
        return;
    }
    StoreOutcome outcome = m_listStore->open();
    if (outcome.ok()) {
        outcome = m_listStore->publishEdit();
    }
    if (!outcome.ok()) {
        qCWarning(lcSessionsPage).noquote() << "the edited FTP list was not uploaded:" << outcome.detail;
    }
    // The return value is not needed; the call only shows the outcome.
    listOutcome(int(outcome.error));
}

void SessionsPage::localise(const LocalisedTexts &texts)
{
    // A missing text keeps the built-in word.
    m_never = texts.value(QStringLiteral("indefinido"), QStringLiteral("indefinido"));
}

void SessionsPage::TmConectaBDSesionsTimer()
{
    SavedSessions *sessions = terminal().savedSessions();
    // A missing SavedSessions leaves the timer running, so it tries again in 10 s.
    if (sessions && sessionupkeep::connectStore(terminal(), *sessions)) {
        TmConectaBDSesions->stop();
    }
}

void SessionsPage::refresh()
{
    SavedSessions *sessions = terminal().savedSessions();
    // FTP mode needs ftpMode set and databaseMode clear. Either flag alone leaves the grid shown.
    const bool ftp = sessions && sessions->ftpMode() && !sessions->databaseMode();
    for (QWidget *local : {static_cast<QWidget *>(DBGAdministraSesion), static_cast<QWidget *>(btnEditarUsuaris),
             static_cast<QWidget *>(btnEliminaUsuaris)}) {
        local->setVisible(!ftp);
    }
    btnSubirArchivo->setVisible(ftp);
    btnEditarArchivo->setVisible(ftp);
    // With no SavedSessions the grid stays visible but is neither cleared nor filled.
    if (ftp || !sessions) {
        return;
    }
    // Every refresh makes a new store, which replaces the one the grid's handlers use.
    m_store = sessions->createStore(false);
    // A missing store, a failed open or a failed listing all empty the grid and show "c_5".
    if (!m_store || !m_store->open().ok() || !reload()) {
        DBGAdministraSesion->setRowCount(0);
        terminal().asistent().setTitle(QStringLiteral("Tavolin"));
        terminal().asistent().show(MessageKind::Error, message(QStringLiteral("c_5")));
    }
}

bool SessionsPage::reload()
{
    // With no store the listing is a failure with an empty error, which reload reports as false.
    const Result<QList<SavedSession>> listed = m_store ? m_store->list() : Result<QList<SavedSession>>::failure({});
    if (!listed) {
        qCWarning(lcSessionsPage).noquote() << "cannot list the saved sessions:" << listed.error();
        return false;
    }
    // The selected user is read before the rows are rebuilt, so the selection can be restored by
    // name rather than by row.
    const QString selected = currentUser();
    const QList<SavedSession> &list = listed.value();
    DBGAdministraSesion->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const SavedSession &session = list.at(row);
        const QString time =
            session.remainingMsecs >= 0 ? sessions::formatSavedTime(session.remainingMsecs) : session.remainingText;
        QString expiry = session.expiryText;
        // A never-expiring date shows the localised m_never, a valid date shows in the regional
        // format, and anything else shows the store's own text.
        if (storage::isNeverExpires(session.expiry)) {
            expiry = m_never;
        } else if (session.expiry.isValid()) {
            expiry = terminal().regional().formatDate(session.expiry);
        }
        auto *user = new QTableWidgetItem(session.user);
        auto *timeItem = new QTableWidgetItem(time);
        auto *expiryItem = new QTableWidgetItem(expiry);
        // The raw date travels with the item, so the edit dialog gets a QDate rather than the
        // formatted text.
        expiryItem->setData(Qt::UserRole, session.expiry);
        DBGAdministraSesion->setItem(row, UserColumn, user);
        DBGAdministraSesion->setItem(row, TimeColumn, timeItem);
        DBGAdministraSesion->setItem(row, ExpiryColumn, expiryItem);
        // In single selection each selectRow replaces the previous one, so if a name repeats, its
        // last row wins.
        if (session.user == selected) {
            DBGAdministraSesion->selectRow(row);
        }
    }
    // When the earlier user is gone, or none was selected, the first row is selected.
    if (DBGAdministraSesion->currentRow() < 0 && !list.isEmpty()) {
        DBGAdministraSesion->selectRow(0);
    }
    return true;
}

QString SessionsPage::currentUser() const
{
    const int row = DBGAdministraSesion->currentRow();
    const QTableWidgetItem *item = row >= 0 ? DBGAdministraSesion->item(row, UserColumn) : nullptr;
    return item ? item->text() : QString();
}

void SessionsPage::btnEditarUsuarisClick()
{
    const int row = DBGAdministraSesion->currentRow();
    if (row < 0 || !m_store) {
        return;
    }
    TfrmEditarUsuaris dialog(this);
    tavolin::localise(
        &dialog, formTexts(FormId::EditarUsuaris), terminal().controllerFolder(), terminal().idiomaActual());
    const QString user = DBGAdministraSesion->item(row, UserColumn)->text();
    // reload() sets all three items of every row, so these item lookups find an item for any
    // current row.
    dialog.setSession(user, DBGAdministraSesion->item(row, TimeColumn)->text(),
        DBGAdministraSesion->item(row, ExpiryColumn)->data(Qt::UserRole).toDate());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::optional<qint64> time = dialog.remainingMsecs();
    // When the dialog gives no time, the store is not called and the failure path shows "c_20".
    const StoreOutcome updated = time ? m_store->update(user, *time, dialog.expiry())
                                      : StoreOutcome::fail(StoreError::Failed, QStringLiteral("not a time"));
    if (!updated.ok()) {
        qCWarning(lcSessionsPage).noquote() << "cannot change the session" << user << ":" << updated.detail;
        terminal().asistent().setTitle(QStringLiteral("Tavolin"));
        terminal().asistent().show(MessageKind::Warning, message(QStringLiteral("c_20")));
    }
    // The grid is reloaded even after a failure, so it shows what the store holds now.
    reload();
}

void SessionsPage::btnEliminaUsuarisClick()
{
    const QString user = currentUser();
    if (user.isEmpty() || !m_store) {
        return;
    }
    Asistent &asistent = terminal().asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    // Any answer but Yes leaves the session in place.
    if (asistent.show(MessageKind::Question, message(QStringLiteral("c_21")), MessageButtons::YesNo) !=
        MessageResult::Yes) {
        return;
    }
    const Result<int> removed = m_store->remove(user);
    if (!removed) {
        qCWarning(lcSessionsPage).noquote() << "cannot delete the session" << user << ":" << removed.error();
        asistent.setTitle(QStringLiteral("Tavolin"));
        asistent.show(MessageKind::Warning, message(QStringLiteral("c_20")));
    } else {
        // The count of saved sessions drops by the number removed; for example 1 row removed
        // passes -1.
        sessionupkeep::countSavedSessions(terminal(), -removed.value());
    }
    reload();
}

} // namespace tavolin
