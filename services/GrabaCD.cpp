/*
 * Lets the customer pick files of a working folder and burn them to CD through the shared
 * CdBurning object. Rows dragged from the folder view onto DropList, which takes drops from that
 * view only, are listed and handed to CdBurning to copy into the staging folder. The start button
 * asks for confirmation, checks the remaining time against the price and starts the burn.
 * CdBurning's signals drive the bar and status line, enableButtons() locks buttons and drops while
 * a copy or burn runs, and closing empties the staging folder.
 */
#include "services/GrabaCD.h"

#include "admin/Configuracio.h"
#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/Platform.h"
#include "services/CdBurning.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

Q_LOGGING_CATEGORY(lcGrabaCD, "tavolin.grabacd")

namespace tavolin {

DropList::DropList(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setAcceptDrops(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Until this is called m_source is null and every drag is refused; the callback runs after each
// accepted drop.
void DropList::acceptDropsFrom(QObject *source, std::function<void(QObject *)> onDrop)
{
    m_source = source;
    m_onDrop = std::move(onDrop);
}

// Enter and move must both be accepted for Qt to deliver a drop; any other source, including a
// drag from another application, is ignored.
void DropList::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_source && event->source() == m_source) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DropList::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_source && event->source() == m_source) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void DropList::dropEvent(QDropEvent *event)
{
    if (!m_source || event->source() != m_source) {
        event->ignore();
        return;
    }
    // The callback is given only the source view and reads its selection itself; the drop's data
    // is not used.
    event->acceptProposedAction();
    if (m_onDrop) {
        m_onDrop(event->source());
    }
}

namespace {

enum Column { NameColumn = 0, SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

TfrmGrabaCD::TfrmGrabaCD(Terminal &terminal, CdBurning &burning, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
    , m_burning(burning)
{
    setObjectName(QStringLiteral("frmGrabaCD"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setModal(true);
    resize(720, 460);
    setStyleSheet(QStringLiteral("QDialog#frmGrabaCD { background: #f4f4f4; border: 1px solid #606060; }"));

    lblCaption = label(this, "lblCaption", QStringLiteral("Grabar CD"));
    QFont title = lblCaption->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 2);
    lblCaption->setFont(title);
    lblFitxersDisponibles = label(this, "lblFitxersDisponibles", QStringLiteral("Archivos"));
    lblFitxersAGrabar = label(this, "lblFitxersAGrabar", QStringLiteral("Grabar"));

    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    m_files->setReadOnly(true);
    LlistaFitxers = new QTreeView(this);
    LlistaFitxers->setObjectName(QStringLiteral("LlistaFitxers"));
    LlistaFitxers->setModel(m_files);
    LlistaFitxers->setRootIsDecorated(false);
    LlistaFitxers->setItemsExpandable(false);
    LlistaFitxers->setSortingEnabled(true);
    LlistaFitxers->sortByColumn(NameColumn, Qt::AscendingOrder);
    LlistaFitxers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LlistaFitxers->setSelectionBehavior(QAbstractItemView::SelectRows);
    LlistaFitxers->setDragEnabled(true);
    LlistaFitxers->setDragDropMode(QAbstractItemView::DragOnly);
    // The model's own column titles and type names are not in the customer's language.
    LlistaFitxers->setHeaderHidden(true);
    LlistaFitxers->setColumnHidden(TypeColumn, true);
    LlistaFitxers->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    LlistaFitxers->header()->setStretchLastSection(false);

    LlistaAGrabar = new DropList(this);
    LlistaAGrabar->setObjectName(QStringLiteral("LlistaAGrabar"));
    LlistaAGrabar->acceptDropsFrom(LlistaFitxers, [this](QObject *source) {
        LlistaAGrabarDragDrop(source);
    });

    PrgBarra = new QProgressBar(this);
    PrgBarra->setObjectName(QStringLiteral("PrgBarra"));
    // 0 of 1 shows an empty bar until a drop sets the real range.
    PrgBarra->setRange(0, 1);
    PrgBarra->setValue(0);
    lblEstat = label(this, "lblEstat", QString());
    lblEstat->setWordWrap(true);

    btnIniciGrabacio = button(this, "btnIniciGrabacio", QStringLiteral("&Iniciar grabación"));
    btnBorraFitxers = button(this, "btnBorraFitxers", QStringLiteral("&Borrar ficheros"));
    btnSortir = button(this, "btnSortir", QStringLiteral("&Salir"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(lblCaption, 0, 0, 1, 3);
    grid->addWidget(lblFitxersDisponibles, 1, 0);
    grid->addWidget(lblFitxersAGrabar, 1, 1, 1, 2);
    grid->addWidget(LlistaFitxers, 2, 0);
    grid->addWidget(LlistaAGrabar, 2, 1, 1, 2);
    grid->addWidget(PrgBarra, 3, 0, 1, 3);
    grid->addWidget(lblEstat, 4, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnIniciGrabacio);
    buttons->addWidget(btnBorraFitxers);
    buttons->addStretch();
    buttons->addWidget(btnSortir);
    grid->addLayout(buttons, 5, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    connect(btnIniciGrabacio, &QPushButton::clicked, this, &TfrmGrabaCD::btnIniciGrabacioClick);
    connect(btnBorraFitxers, &QPushButton::clicked, this, &TfrmGrabaCD::btnBorraFitxersClick);
    connect(btnSortir, &QPushButton::clicked, this, &TfrmGrabaCD::btnSortirClick);

    // total is the number being copied, and the bar already counts the unselected rows: with 10
    // rows and 3 selected it starts at 7, and after one copy it shows 10 - 3 + 1 = 8.
    connect(&m_burning, &CdBurning::stagingProgress, this, [this](int copied, int total) {
        PrgBarra->setValue(m_dropTotal - total + copied);
    });
    // Filled whether or not every item was copied; the buttons unlock once the copy has ended.
    connect(&m_burning, &CdBurning::stagingFinished, this, [this]() {
        PrgBarra->setValue(PrgBarra->maximum());
        enableButtons();
    });
    connect(&m_burning, &CdBurning::burnStarted, this, &TfrmGrabaCD::burnStarted);
    // Progress that arrives while no burn runs is ignored; the range switches to percent because
    // staging used row counts.
    connect(&m_burning, &CdBurning::burnProgress, this, [this](int percent) {
        if (m_burning.isBurning()) {
            PrgBarra->setRange(0, 100);
            PrgBarra->setValue(percent);
        }
    });
    connect(&m_burning, &CdBurning::burnFinished, this, &TfrmGrabaCD::burnFinished);
    connect(&m_burning.burner(), &CdBurner::targetChecked, this, &TfrmGrabaCD::targetChecked);

    // Nothing staged by an earlier customer is burned for this one. A burn still running
    // from an earlier opening keeps its files until it ends.
    m_burning.emptyStaging();
    TfrmConfiguracio *console = m_terminal.configuracio();
    m_workingFolder = console ? console->documentsFolder() : m_terminal.platform().config.documentsFolder();
    LlistaFitxers->setRootIndex(m_files->setRootPath(m_workingFolder));
}

TfrmGrabaCD::~TfrmGrabaCD() = default;

void TfrmGrabaCD::showEvent(QShowEvent *event)
{
    FormShow();
    centreOnScreen(*this);
    QDialog::showEvent(event);
}

void TfrmGrabaCD::FormShow()
{
    // Texts are reloaded at every opening in the terminal's current language, and m_closed is
    // cleared because done() set it at the last closing.
    m_messages = localise(this, formTexts(FormId::GrabaCD), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    m_closed = false;
    enableButtons();
    // The model watches the folder; pointing it there again picks up what changed meanwhile.
    LlistaFitxers->setRootIndex(m_files->setRootPath(m_workingFolder));
    // During a burn begun at an earlier opening the recorder is not probed; otherwise
    // checkTarget() answers through targetChecked().
    if (m_burning.isBurning()) {
        lblEstat->setText(message(QStringLiteral("gcd_9")));
    } else {
        lblEstat->clear();
        m_burning.burner().checkTarget();
    }
}

void TfrmGrabaCD::enableButtons()
{
    // Both buttons need a non-empty list and no copy or burn; the list also refuses drops while
    // busy, so nothing is added to a folder that is being read or written.
    const bool busy = m_burning.isBurning() || m_burning.isStaging();
    const bool listed = !LlistaAGrabar->toPlainText().isEmpty();
    btnIniciGrabacio->setEnabled(listed && !busy);
    btnBorraFitxers->setEnabled(listed && !busy);
    LlistaAGrabar->setAcceptDrops(!busy);
}

void TfrmGrabaCD::LlistaAGrabarDragDrop(QObject *source)
{
    if (source != LlistaFitxers || m_burning.isBurning() || m_burning.isStaging()) {
        return;
    }
    // New paths are appended to those of earlier drops; only a list whose text begins with "Drop"
    // is cleared first.
    if (LlistaAGrabar->toPlainText().startsWith(QLatin1String("Drop"))) {
        LlistaAGrabar->clear();
    }
    const QModelIndex root = LlistaFitxers->rootIndex();
    const int total = m_files->rowCount(root);
    QStringList selected;
    // In the order the view shows them.
    for (int row = 0; row < total; ++row) {
        const QModelIndex item = LlistaFitxers->model()->index(row, NameColumn, root);
        if (LlistaFitxers->selectionModel()->isSelected(item)) {
            selected.append(m_files->filePath(item));
        }
    }
    for (const QString &path : std::as_const(selected)) {
        LlistaAGrabar->appendPlainText(path);
    }
    // One step per item of the view; those not selected pass at once.
    m_dropTotal = std::max(total, 1);
    m_dropSelected = int(selected.size());
    // The range is never 0 to 0, which Qt draws as a busy bar: an empty folder still gives 0 to 1.
    // With 10 rows and 3 selected the bar starts at 10 - 3 = 7.
    PrgBarra->setRange(0, m_dropTotal);
    PrgBarra->setValue(m_dropTotal - m_dropSelected);
    // A drop with nothing selected only resets the bar; the busy test above means stage() is
    // reached only when no copy or burn runs.
    if (!selected.isEmpty()) {
        m_burning.stage(selected);
    }
    enableButtons();
}

QString TfrmGrabaCD::priceText() const
{
    // The price as typed in the settings, shown to the customer as it stands; "0" when unset.
    return m_terminal.settings().readString(keys::settings, keys::restagrabacio, QStringLiteral("0"));
}

void TfrmGrabaCD::btnIniciGrabacioClick()
{
    // A second press while a burn starts or runs does nothing (and charges nothing).
    if (m_burning.isBurning() || m_burning.isStaging()) {
        return;
    }
    // The bar's layer is lowered before the question and is set back only in done().
    setKioskScreensOnTop(false);
    const QString price = priceText();
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    const MessageResult answer = asistent.show(MessageKind::Question,
        message(QStringLiteral("gcd_2_1")) + QLatin1Char(' ') + price + QLatin1Char(' ') +
            message(QStringLiteral("gcd_2_2")),
        MessageButtons::YesNo);
    // The question waits for an answer, so the burn state is tested again afterwards.
    if (answer != MessageResult::Yes || m_burning.isBurning()) {
        return;
    }
    TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
    // cdPriceMsecs() turns an unreadable or negative price into 0. Time must remain after paying:
    // with 60000 ms left, a price of 60000 ms is refused with the ma_3 texts, as is a burn when
    // there is no bar.
    const qint64 priceMsecs = cdPriceMsecs(price);
    if (bar && bar->remainingTime() - priceMsecs > 0) {
        const QString volumeId =
            QStringLiteral("TAVOLIN_") + m_terminal.platform().clock->now().toString(QStringLiteral("yyyyMMdd"));
        // When startBurn() refuses, the status and bar stay as they were, though the buttons are
        // still refreshed.
        if (m_burning.startBurn(priceMsecs, volumeId)) {
            lblEstat->setText(message(QStringLiteral("gcd_9")));
            PrgBarra->setRange(0, 100);
            PrgBarra->setValue(0);
        }
        enableButtons();
    } else {
        asistent.show(MessageKind::Information,
            message(QStringLiteral("ma_3_1")) + QLatin1Char(' ') + price + QLatin1Char(' ') +
                message(QStringLiteral("ma_3_2")));
    }
}

void TfrmGrabaCD::burnStarted()
{
    lblEstat->setText(message(QStringLiteral("gcd_9")));
}

void TfrmGrabaCD::burnFinished(const BurnResult &result, bool refunded)
{
    // Buttons are refreshed even after closing, so they are right at the next opening; a closed
    // dialog shows no outcome.
    enableButtons();
    if (m_closed) {
        return;
    }
    const QString nothingCharged = message(QStringLiteral("gcd_8"));
    QString text;
    MessageKind kind = MessageKind::Warning;
    switch (result.outcome) {
    // Success only updates the bar and the status line, with no assistant message.
    case BurnOutcome::Written:
        PrgBarra->setRange(0, 100);
        PrgBarra->setValue(100);
        lblEstat->setText(message(QStringLiteral("gcd_10")));
        return;
    // These four end before writing, so each adds the nothingCharged text.
    case BurnOutcome::NoTarget:
        text = message(QStringLiteral("gcd_3")) + QLatin1Char(' ') + nothingCharged;
        break;
    case BurnOutcome::NoWritableMedium:
        text = message(QStringLiteral("gcd_4")) + QLatin1Char(' ') + nothingCharged;
        break;
    case BurnOutcome::TooBig:
        text = message(QStringLiteral("gcd_5")) + QLatin1Char(' ') + nothingCharged;
        break;
    case BurnOutcome::Cancelled:
        text = message(QStringLiteral("gcd_6")) + QLatin1Char(' ') + nothingCharged;
        break;
    // A failed write uses the Cancelled text, is shown as an error and adds gcd_7 only when the
    // price was given back, which does not happen once the session has ended.
    case BurnOutcome::Failed:
        kind = MessageKind::Error;
        text = message(QStringLiteral("gcd_6"));
        if (refunded) {
            text += QLatin1Char(' ') + message(QStringLiteral("gcd_7"));
        }
        break;
    }
    PrgBarra->setValue(PrgBarra->minimum());
    lblEstat->setText(text);
    m_terminal.asistent().setTitle(QStringLiteral("Tavolin"));
    m_terminal.asistent().show(kind, text);
}

void TfrmGrabaCD::targetChecked(const TargetReport &report)
{
    // A late report is dropped: during a burn the status line belongs to the burn, and a closed
    // dialog shows nothing.
    if (m_burning.isBurning() || m_closed) {
        return;
    }
    // A recorder that is present with a blank disc leaves the status line as it is.
    if (!report.present) {
        lblEstat->setText(message(QStringLiteral("gcd_3")));
    } else if (!report.blankMedium) {
        lblEstat->setText(message(QStringLiteral("gcd_4")));
    }
}

void TfrmGrabaCD::btnBorraFitxersClick()
{
    if (m_burning.isBurning() || m_burning.isStaging()) {
        return;
    }
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    // Only a Yes empties the staging folder and the list and resets the bar; a No changes nothing.
    if (asistent.show(MessageKind::Question, message(QStringLiteral("gcd_1")), MessageButtons::YesNo) ==
        MessageResult::Yes) {
        m_burning.emptyStaging();
        LlistaAGrabar->clear();
        PrgBarra->setRange(0, 1);
        PrgBarra->setValue(0);
    }
    enableButtons();
}

void TfrmGrabaCD::btnSortirClick()
{
    close();
}

// m_closed is set first, so burnFinished() and targetChecked() that arrive later stay silent.
void TfrmGrabaCD::done(int result)
{
    // However it closes: nothing staged outlives the dialog, but a running burn keeps its files
    // until it ends.
    m_closed = true;
    m_burning.emptyStaging();
    // Restores the layer lowered in btnIniciGrabacioClick(); this runs at every closing, whether
    // or not it was lowered.
    setKioskScreensOnTop(true);
    QDialog::done(result);
}

void TfrmGrabaCD::setKioskScreensOnTop(bool onTop)
{
    WindowSystem *windows = m_terminal.platform().windows.get();
    TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
    // Nothing is done without a window system or a visible bar; a failure is only logged and the
    // closing goes on.
    if (!windows || !bar || !bar->isVisible()) {
        return;
    }
    const Status status = windows->raise(bar->winId(), onTop);
    if (!status) {
        qCDebug(lcGrabaCD) << "the bar's layer could not be changed:" << status.error();
    }
}

} // namespace tavolin
