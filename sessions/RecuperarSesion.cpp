/*
 * The recover dialog: it builds its form, opens the local store when shown (a server's list only
 * at Accept), and on Accept checks the name, looks the sessions up, matches the password and hands
 * the credit to sessiontransactions::recoverToClock, which works with the pending-session record.
 * Afterwards it copies the claimed folder into the kiosk's working folder behind the gauge. Every
 * path through recover() comes back as an After, which btnAceptarClick turns into closing the
 * dialog or leaving it open for another try. Store failures pass through storeError, which picks
 * both the message and that After.
 */
#include "sessions/RecuperarSesion.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "sessions/KioskSession.h"
#include "sessions/SavedSessions.h"
#include "sessions/SessionPasswords.h"
#include "sessions/SessionRules.h"
#include "sessions/SessionStore.h"
#include "sessions/SessionTransactions.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcRecover, "tavolin.sessions.recover")

namespace tavolin {

namespace {

// These two warnings are fixed texts shown as they stand; every other message comes from the
// localised texts by key.
const QString ServerNotAnswering = QStringLiteral("El Servidor FTP no responde");
const QString FolderMissing = QStringLiteral("El Directorio FTP no existe");

} // namespace

TfrmRecuperarSesion::TfrmRecuperarSesion(SavedSessions &sessions)
    : SessionDialog(sessions)
{
    setObjectName(QStringLiteral("frmRecuperarSesion"));
    lblUsuari = label("lblUsuari", QStringLiteral("Usuario"));
    txtUsr = userNameField("txtUsr");
    lblPsw = label("lblPsw", QStringLiteral("Contraseña"));
    MskPsw = passwordField("MskPsw");
    btnAceptar = button("btnAceptar", QStringLiteral("&Aceptar"));
    btnSortir = button("btnSortir", QStringLiteral("&Salir"));
    lblObs = label("lblObs", QString());
    lblObs->setWordWrap(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(lblCaption, 0, 0, 1, 2);
    grid->addWidget(lblUsuari, 1, 0);
    grid->addWidget(txtUsr, 1, 1);
    grid->addWidget(lblPsw, 2, 0);
    grid->addWidget(MskPsw, 2, 1);
    grid->addWidget(lblObs, 3, 0, 1, 2);
    grid->addWidget(PrgBarra, 4, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnSortir);
    grid->addLayout(buttons, 5, 0, 1, 2);
    setFixedSize(360, 220);
    setStyleSheet(QStringLiteral("QDialog#frmRecuperarSesion { background: #f4f4f4; border: 1px solid #606060; }"));

    connect(btnAceptar, &QPushButton::clicked, this, &TfrmRecuperarSesion::btnAceptarClick);
    connect(btnSortir, &QPushButton::clicked, this, &TfrmRecuperarSesion::btnSortirClick);
}

TfrmRecuperarSesion::~TfrmRecuperarSesion() = default;

void TfrmRecuperarSesion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(*this);
    FormShow();
}

void TfrmRecuperarSesion::FormShow()
{
    Terminal &terminal = m_sessions.terminal();
    m_texts = localise(this, formTexts(FormId::RecuperarSesion), terminal.controllerFolder(), terminal.idiomaActual());
    // The gauge is reset on each show, so a copy from an earlier recovery never shows through.
    PrgBarra->setRange(0, 1);
    PrgBarra->setValue(0);
    txtUsr->clear();
    MskPsw->clear();
    txtUsr->setFocus();
    m_storeIsFtp = m_sessions.ftpMode();
    // The store is made for the mode of this moment; recover() makes it again if the mode has
    // changed by Accept.
    m_store = m_sessions.createStore(m_storeIsFtp);
    // A server's list is reached at Accept, where a server that does not answer is told as such.
    if (m_storeIsFtp) {
        return;
    }
    // A store that cannot be made counts as unreachable. On failure it is dropped, so that
    // recover() sees no store and tries to make and open one again at Accept.
    const StoreOutcome opened = m_store ? m_store->open() : StoreOutcome::fail(StoreError::Unreachable, {});
    if (!opened.ok()) {
        qCWarning(lcRecover).noquote() << "the sessions store cannot be opened:" << opened.detail;
        m_store.reset();
        message(MessageKind::Error, text(QStringLiteral("rs_6")));
    }
}

void TfrmRecuperarSesion::btnSortirClick()
{
    reject();
}

void TfrmRecuperarSesion::btnAceptarClick()
{
    // Both buttons stay off until recover() returns, so the dialog cannot be accepted again or
    // left while a recovery is under way.
    btnAceptar->setEnabled(false);
    btnSortir->setEnabled(false);
    const After after = recover();
    btnAceptar->setEnabled(true);
    btnSortir->setEnabled(true);
    // The working folder is a plain folder the customer can use, whatever was copied into it.
    const QString working = m_sessions.kiosk().workingFolder();
    // This runs after every Accept, whatever the outcome. It only adds the owner and user bits, so
    // the bits for group and others keep their values.
    if (!working.isEmpty() && QFileInfo(working).isDir()) {
        QFile::setPermissions(working,
            QFile::permissions(working) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                QFile::WriteUser | QFile::ExeUser);
    }
    // With StayOpen the dialog and its typed name stay, ready for another try.
    if (after == After::Close) {
        done(QDialog::Accepted);
    }
}

// The error comes in as an int and is turned back into a StoreError. A server that does not answer
// leaves the dialog open for a retry, and a missing FTP folder closes it. Every other error shows
// the localised "rs_4" text and stays open.
TfrmRecuperarSesion::After TfrmRecuperarSesion::storeError(int error)
{
    switch (StoreError(error)) {
    case StoreError::ServerNotAnswering:
        message(MessageKind::Warning, ServerNotAnswering);
        return After::StayOpen;
    case StoreError::FolderMissing:
        message(MessageKind::Warning, FolderMissing);
        return After::Close;
    default:
        message(MessageKind::Error, text(QStringLiteral("rs_4")));
        return After::StayOpen;
    }
}

TfrmRecuperarSesion::After TfrmRecuperarSesion::recover()
{
    KioskSession &kiosk = m_sessions.kiosk();
    const bool ftp = m_sessions.ftpMode();
    const QString typedName = txtUsr->text();
    // A name that fails the rules gets the same text as a name with no saved session ("rs_1").
    if (!sessions::isValidUserName(typedName)) {
        qCInfo(lcRecover).noquote() << "refused the user name" << typedName;
        message(MessageKind::Error, text(QStringLiteral("rs_1")));
        kiosk.controlaMenus();
        return After::Close;
    }
    // A store is made again when none is held (the open at show failed, or none could be made) or
    // when the FTP mode changed since the dialog was shown.
    if (!m_store || ftp != m_storeIsFtp) {
        m_storeIsFtp = ftp;
        m_store = m_sessions.createStore(ftp);
    }
    const StoreOutcome opened = m_store ? m_store->open() : StoreOutcome::fail(StoreError::Unreachable, {});
    if (!opened.ok()) {
        m_store.reset();
        return storeError(int(opened.error));
    }

    // The clock stands while the store is asked. Every way out starts it again before any
    // message, so no balloon left open ever holds the customer's time.
    kiosk.stopClock();

    // One name can hold several saved sessions. They are tried in the order the store returns
    // them, and the first whose password matches is taken.
    const Result<QList<SavedSession>> found = m_store->find(typedName);
    if (!found) {
        qCWarning(lcRecover).noquote() << "cannot look the session up:" << found.error();
        kiosk.startClock();
        return storeError(int(StoreError::Failed));
    }
    if (found.value().isEmpty()) {
        kiosk.startClock();
        message(MessageKind::Error, text(QStringLiteral("rs_1")));
        kiosk.controlaMenus();
        return After::Close;
    }
    // The password is checked before anything is locked.
    const SavedSession *match = nullptr;
    for (const SavedSession &candidate : found.value()) {
        if (sessions::passwordMatches(MskPsw->text(), candidate.password)) {
            match = &candidate;
            break;
        }
    }
    // A wrong password closes the dialog with "rs_2". Unlike the unknown-name paths, it does not
    // call controlaMenus.
    if (!match) {
        kiosk.startClock();
        message(MessageKind::Error, text(QStringLiteral("rs_2")));
        return After::Close;
    }
    // A negative remaining time marks a saved time that could not be read. It is reported as a
    // plain store failure ("rs_4"), so the dialog stays open.
    if (match->remainingMsecs < 0) {
        // Kept for the operator to mend; nothing is credited.
        qCWarning(lcRecover).noquote() << "the saved time of" << match->user
                                       << "cannot be read:" << match->remainingText;
        kiosk.startClock();
        return storeError(int(StoreError::Failed));
    }

    PendingSessionFile pending = m_sessions.pendingFile();
    // The record carries the store's mode and folder. If the terminal stops partway, settlePending
    // can then rebuild the same store and ask it whether the commit happened.
    PendingSession record;
    record.ftp = ftp;
    record.sessionsFolder = m_sessions.sessionsFolder();
    SessionClaim claim;
    const StoreOutcome claimed = sessiontransactions::recoverToClock(*m_store, pending, kiosk, *match, record, &claim);
    if (!claimed.ok()) {
        kiosk.startClock();
        // Gone means the session vanished between the lookup and the claim. The customer sees the
        // same text as for an unknown name.
        if (claimed.error == StoreError::Gone) {
            // Another terminal, or the operator, was first.
            message(MessageKind::Error, text(QStringLiteral("rs_1")));
            kiosk.controlaMenus();
            return After::Close;
        }
        return storeError(int(claimed.error));
    }

    // Committed and credited; the files come back while the clock still stands.
    if (!claim.folder.isEmpty()) {
        // The claim is finished only after a full copy. Otherwise the files stay in the claim's
        // folder, which the log names, and the time already credited is kept.
        if (copyWithGauge(claim.folder, kiosk.workingFolder())) {
            m_store->finishClaim(claim);
        } else {
            qCWarning(lcRecover).noquote()
                << "not every file of" << match->user << "came back; they stay in" << claim.folder;
        }
    }
    // The clock starts only after the copy, so time spent copying files back is not taken from the
    // customer.
    kiosk.startClock();
    kiosk.controlaMenus();
    message(MessageKind::Information, text(QStringLiteral("rs_3")));
    return After::Close;
}

} // namespace tavolin
