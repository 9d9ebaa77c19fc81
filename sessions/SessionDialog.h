#pragma once

#include "kiosk/Asistent.h"
#include "menus/Localitzacio.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tavolin {

class SavedSessions;

// What the save and the recover dialogs share: a borderless dialog centred on the screen, above
// the bar; the user-name key filter; messages through the kiosk's balloon; the copy of a working
// folder behind a progress gauge; and a close at the session end that never pulls the dialog
// away under a handler that is still running.
class SessionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SessionDialog(SavedSessions &sessions);

    // The session ended: the dialog closes, and a handler that is running stops at its next step.
    void closeForSessionEnd();
    bool closedBySessionEnd() const { return m_sessionEnded; }

    QLabel *lblCaption = nullptr;
    QProgressBar *PrgBarra = nullptr;

    // The texts of the last localisation, by key.
    QString text(const QString &key) const { return m_texts.value(key); }

protected:
    // Builds a user-name field that drops the characters a user name may not hold.
    QLineEdit *userNameField(const char *name);
    QLineEdit *passwordField(const char *name);
    QLabel *label(const char *name, const QString &designText);
    QPushButton *button(const char *name, const QString &designText);

    MessageResult message(MessageKind kind, const QString &text);
    // Copies the items of `from` into `to`, advancing the gauge after each; events other than
    // user input are handled between items, so the gauge moves and the kiosk's timers run.
    bool copyWithGauge(const QString &from, const QString &to);
    bool eventFilter(QObject *watched, QEvent *event) override;

    SavedSessions &m_sessions;
    LocalisedTexts m_texts;

private:
    bool m_sessionEnded = false;
};

} // namespace tavolin
