/*
 * The base of the save and recover dialogs: a parentless, modal, frameless window kept on top,
 * with factory helpers that create named child widgets. User-name fields are marked by a property
 * and watched by the dialog's own event filter. Messages go through the terminal's shared balloon.
 * copyWithGauge drives the progress bar while items are copied, and it reads the flag that
 * closeForSessionEnd sets, so a copy under way stops at its next item once the session ends.
 */
#include "sessions/SessionDialog.h"

#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "sessions/FolderCopy.h"
#include "sessions/SavedSessions.h"
#include "sessions/SessionRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace tavolin {

SessionDialog::SessionDialog(SavedSessions &sessions)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_sessions(sessions)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Tavolin"));
    lblCaption = label("lblCaption", QStringLiteral("Usuario"));
    QFont captionFont = lblCaption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(16);
    lblCaption->setFont(captionFont);
    lblCaption->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    PrgBarra = new QProgressBar(this);
    PrgBarra->setObjectName(QStringLiteral("PrgBarra"));
    PrgBarra->setTextVisible(false);
    PrgBarra->setRange(0, 1);
    PrgBarra->setValue(0);
}

void SessionDialog::closeForSessionEnd()
{
    m_sessionEnded = true;
    // Only hides the dialog and ends its exec() once control is back in it: the caller of
    // exec() frees it, never the session end.
    reject();
}

QLabel *SessionDialog::label(const char *name, const QString &designText)
{
    auto *l = new QLabel(designText, this);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *SessionDialog::button(const char *name, const QString &designText)
{
    auto *b = new QPushButton(designText, this);
    b->setObjectName(QLatin1String(name));
    // Without auto-default, Enter in a field does not click the nearest button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *SessionDialog::userNameField(const char *name)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(sessions::UserNameMaxLength);
    field->installEventFilter(this);
    // The property marks the field for eventFilter; the filter is installed on this dialog, so one
    // filter serves every such field.
    field->setProperty("userNameField", true);
    return field;
}

QLineEdit *SessionDialog::passwordField(const char *name)
{
    auto *field = new QLineEdit(this);
    field->setObjectName(QLatin1String(name));
    field->setMaxLength(sessions::PasswordMaxLength);
    field->setEchoMode(QLineEdit::Password);
    // An asterisk for every character, whatever the style's own mark.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return field;
}

bool SessionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A key press is swallowed whole if any character it would type is one a user name may not
    // hold.
    if (event->type() == QEvent::KeyPress && watched->property("userNameField").toBool()) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        for (const QChar c : typed) {
            if (sessions::isDroppedUserNameCharacter(c)) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

MessageResult SessionDialog::message(MessageKind kind, const QString &messageText)
{
    Asistent &asistent = m_sessions.asistent();
    // The balloon is shared with the kiosk, so its title is set again before each message.
    asistent.setTitle(QStringLiteral("Tavolin"));
    return asistent.show(kind, messageText);
}

bool SessionDialog::copyWithGauge(const QString &from, const QString &to)
{
    // The range is kept at least 0..1, because a range of 0..0 would turn the bar into a busy
    // indicator when a folder is empty.
    PrgBarra->setRange(0, qMax(1, int(sessions::folderItems(from).size())));
    PrgBarra->setValue(0);
    return sessions::copyFolderItems(from, to, [this](int done, int total) {
        // The total reported by the copy replaces the first count, in case the folder changed
        // since it was counted.
        PrgBarra->setMaximum(qMax(1, total));
        PrgBarra->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Returning false asks the copy to stop once the session has ended.
        return !m_sessionEnded;
    });
}

} // namespace tavolin
