/*
 * Saves the running session under a name and a password typed twice. On Accept it checks the two
 * passwords, the name and the validity, hashes the password, opens the store, copies the working
 * folder into a staging folder when the store provides one, and hands the rest to
 * sessiontransactions::saveClockTime. On success the dialog closes, the session ends, a
 * confirmation with the password masked is shown and the clock starts again. The store is created
 * each time the dialog is shown; a local store is opened at that point, a server store only at
 * Accept. Store failures reach the user through showStoreError().
 */
#include "sessions/GuardarSesion.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "data/Storage.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "sessions/KioskSession.h"
#include "sessions/SavedSessions.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionTransactions.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

Q_LOGGING_CATEGORY(lcSave, "tavolin.sessions.save")

namespace tavolin {

namespace {

// The fixed texts of a server-backed store that does not answer.
const QString ServerNotAnswering = QStringLiteral("El Servidor FTP no responde");
const QString FolderMissing = QStringLiteral("El Directorio FTP no existe");

} // namespace

TfrmGuardarSesion_::TfrmGuardarSesion_(SavedSessions &sessions)
    : SessionDialog(sessions)
{
    setObjectName(QStringLiteral("frmGuardarSesion_"));
    lblUsuari = label("lblUsuari", QStringLiteral("Usuario"));
    txtUsr_ = userNameField("txtUsr_");
    lblPsw = label("lblPsw", QStringLiteral("Contraseña"));
    MskPsw = passwordField("MskPsw");
    lblConfirmaPsw = label("lblConfirmaPsw", QStringLiteral("Contraseña"));
    MskPsw1 = passwordField("MskPsw1");
    // Both password fields pass their key presses through eventFilter() for the length notice.
    MskPsw->installEventFilter(this);
    MskPsw1->installEventFilter(this);
    btnAcceptar = button("btnAcceptar", QStringLiteral("&Aceptar"));
    btnSortir = button("btnSortir", QStringLiteral("&Salir"));
    lblObs = label("lblObs", QString());
    lblObs->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(lblCaption, 0, 0, 1, 2);
    grid->addWidget(lblUsuari, 1, 0);
    grid->addWidget(txtUsr_, 1, 1);
    grid->addWidget(lblPsw, 2, 0);
    grid->addWidget(MskPsw, 2, 1);
    grid->addWidget(lblConfirmaPsw, 3, 0);
    grid->addWidget(MskPsw1, 3, 1);
    grid->addWidget(lblObs, 4, 0, 1, 2);
    grid->addWidget(PrgBarra, 5, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAcceptar);
    buttons->addWidget(btnSortir);
    grid->addLayout(buttons, 6, 0, 1, 2);
    setFixedSize(360, 250);
    setStyleSheet(QStringLiteral("QDialog#frmGuardarSesion_ { background: #f4f4f4; border: 1px solid #606060; }"));

    connect(btnAcceptar, &QPushButton::clicked, this, &TfrmGuardarSesion_::btnAcceptarClick);
    connect(btnSortir, &QPushButton::clicked, this, &TfrmGuardarSesion_::btnSortirClick);
}

TfrmGuardarSesion_::~TfrmGuardarSesion_() = default;

void TfrmGuardarSesion_::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(*this);
    // FormShow runs on every show, so a dialog that is shown again has its texts in the current
    // language, empty fields and a fresh store.
    FormShow();
}

void TfrmGuardarSesion_::FormShow()
{
    Terminal &terminal = m_sessions.terminal();
    m_texts = localise(this, formTexts(FormId::GuardarSesion), terminal.controllerFolder(), terminal.idiomaActual());
    // The gauge is reset to empty.
    PrgBarra->setRange(0, 1);
    PrgBarra->setValue(0);
    txtUsr_->clear();
    MskPsw->clear();
    MskPsw1->clear();
    txtUsr_->setFocus();
    m_storeIsFtp = m_sessions.ftpMode();
    m_store = m_sessions.createStore(m_storeIsFtp);
    // A server's list is reached at Accept, where a server that does not answer is told as such.
    if (m_storeIsFtp) {
        return;
    }
    // When the local store cannot be opened it is dropped, and save() creates it again at Accept.
    const StoreOutcome opened = m_store ? m_store->open() : StoreOutcome::fail(StoreError::Unreachable, {});
    if (!opened.ok()) {
        qCWarning(lcSave).noquote() << "the sessions store cannot be opened:" << opened.detail;
        m_store.reset();
        message(MessageKind::Error, text(QStringLiteral("gs_2")));
    }
}

bool TfrmGuardarSesion_::eventFilter(QObject *watched, QEvent *event)
{
    // A key in a full password field says how long a password may be; the key itself goes on.
    if (event->type() == QEvent::KeyPress && (watched == MskPsw || watched == MskPsw1)) {
        auto *field = static_cast<QLineEdit *>(watched);
        // The notice appears when the field already holds the maximum number of characters: with a
        // maximum of 16, a key pressed while 16 characters are in the field shows it.
        if (field->text().size() > sessions::PasswordMaxLength - 1) {
            message(
                MessageKind::Information, text(watched == MskPsw ? QStringLiteral("gs_8") : QStringLiteral("gs_9")));
        }
    }
    // The filter's own result is that of the base class, so the key is not consumed here.
    return SessionDialog::eventFilter(watched, event);
}

void TfrmGuardarSesion_::btnSortirClick()
{
    reject();
}

void TfrmGuardarSesion_::btnAcceptarClick()
{
    // Both buttons stay disabled while the save runs, and the scope guard enables them again on
    // every return path.
    btnAcceptar->setEnabled(false);
    btnSortir->setEnabled(false);
    const auto enableButtons = qScopeGuard([this]() {
        btnAcceptar->setEnabled(true);
        btnSortir->setEnabled(true);
    });
    save();
}

void TfrmGuardarSesion_::showStoreError(int error)
{
    switch (StoreError(error)) {
    case StoreError::ServerNotAnswering:
        message(MessageKind::Warning, ServerNotAnswering);
        return;
    case StoreError::FolderMissing:
        message(MessageKind::Warning, FolderMissing);
        return;
    // Every other error, Failed and Unreachable included, gets the catalogue text gs_6 and a call
    // to controlaMenus().
    default:
        message(MessageKind::Error, text(QStringLiteral("gs_6")));
        m_sessions.kiosk().controlaMenus();
        return;
    }
}

void TfrmGuardarSesion_::save()
{
    KioskSession &kiosk = m_sessions.kiosk();
    const bool ftp = m_sessions.ftpMode();
    // The two typings are compared after normalisation, so typings that differ only in what
    // normalisation removes are accepted as equal.
    if (sessions::normalisedPassword(MskPsw->text()) != sessions::normalisedPassword(MskPsw1->text())) {
        message(MessageKind::Warning, text(QStringLiteral("gs_5")));
        return;
    }
    const QString user = txtUsr_->text();
    const std::optional<int> validity = sessions::parseValidityDays(m_sessions.validityText());
    // A refused name or an unreadable validity shows the generic failure, without telling which of
    // the two was wrong.
    if (!sessions::isValidUserName(user) || !validity) {
        qCInfo(lcSave).noquote() << "refused the user name" << user << "or the validity" << m_sessions.validityText();
        showStoreError(int(StoreError::Failed));
        return;
    }
    // The slow hash is made before the store is locked.
    SavedSession session;
    session.user = user;
    session.password = sessions::storedPassword(MskPsw->text());
    session.expiry = sessions::expiryDate(m_sessions.today(), *validity);
    // An empty stored password is treated as a failed hash.
    if (session.password.isEmpty()) {
        showStoreError(int(StoreError::Failed));
        return;
    }
    // The FTP mode is read again here; if it changed after the dialog was shown, or the store was
    // dropped, a new store of the current kind is made.
    if (!m_store || ftp != m_storeIsFtp) {
        m_storeIsFtp = ftp;
        m_store = m_sessions.createStore(ftp);
    }
    // The store is opened on every Accept; for a server store this is the first contact, and each
    // open reconnects.
    const StoreOutcome opened = m_store ? m_store->open() : StoreOutcome::fail(StoreError::Unreachable, {});
    if (!opened.ok()) {
        m_store.reset();
        showStoreError(int(opened.error));
        return;
    }

    // The working folder is copied aside first, while the session goes on.
    const Result<QString> staging = m_store->createStagingFolder();
    if (!staging) {
        qCWarning(lcSave).noquote() << staging.error();
        showStoreError(int(StoreError::Failed));
        return;
    }
    // An empty staging path, which the FTP store returns, means nothing is copied. A copy that
    // fails discards the staging folder, and the error is shown unless closedBySessionEnd()
    // reports true.
    if (!staging.value().isEmpty() && !copyWithGauge(kiosk.workingFolder(), staging.value())) {
        m_store->discardStagingFolder(staging.value());
        if (!closedBySessionEnd()) {
            showStoreError(int(StoreError::Failed));
        }
        return;
    }
    // Even after a good copy, a session that ended meanwhile discards the staging folder and
    // leaves without a message.
    if (closedBySessionEnd()) {
        m_store->discardStagingFolder(staging.value());
        return;
    }

    PendingSessionFile pending = m_sessions.pendingFile();
    PendingSession record;
    record.ftp = ftp;
    record.sessionsFolder = m_sessions.sessionsFolder();
    record.stagingFolder = staging.value();
    StoreOutcome outcome;
    const sessiontransactions::SaveResult result =
        sessiontransactions::saveClockTime(*m_store, pending, kiosk, session, record, &outcome);
    // NothingLeft returns without any message; Failed shows the error of the outcome that
    // saveClockTime filled in.
    if (result == sessiontransactions::SaveResult::NothingLeft) {
        return;
    }
    if (result == sessiontransactions::SaveResult::Failed) {
        showStoreError(int(outcome.error));
        return;
    }

    // The time left the clock at the commit; the clock stands until the session has ended.
    const QString confirmationText = confirmation(session, MskPsw->text());
    accept();
    kiosk.controlaMenus();
    kiosk.endSession();
    message(MessageKind::Information, confirmationText);
    kiosk.startClock();
}

QString TfrmGuardarSesion_::confirmation(const SavedSession &saved, const QString &typedPassword) const
{
    // The password is shown masked: the screen of a public terminal is read over shoulders.
    const QString password(sessions::normalisedPassword(typedPassword).size(), QLatin1Char('*'));
    // A session that never expires gets the gs_4 texts. Any other gets the gs_3 texts, ending with
    // the expiry written in the terminal's regional date format.
    if (storage::isNeverExpires(saved.expiry)) {
        return text(QStringLiteral("gs_4_1")) + QLatin1Char(' ') + saved.user + text(QStringLiteral("gs_4_2")) +
            QStringLiteral(" psw: ") + password + QLatin1Char(' ') + text(QStringLiteral("gs_4_3"));
    }
    return text(QStringLiteral("gs_3_1")) + QLatin1Char(' ') + saved.user + text(QStringLiteral("gs_2_2")) +
        QStringLiteral(" psw: ") + password + text(QStringLiteral("gs_3_3")) + QLatin1Char(' ') +
        m_sessions.terminal().regional().formatDate(saved.expiry);
}

} // namespace tavolin
