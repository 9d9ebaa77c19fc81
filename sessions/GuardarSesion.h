#pragma once

#include "sessions/SessionDialog.h"

#include <memory>

namespace tavolin {

class SessionStore;
struct SavedSession;

// The dialog that puts the customer's remaining time aside under a user name and a password,
// with a copy of the working folder, and ends the session.
class TfrmGuardarSesion_ : public SessionDialog
{
    Q_OBJECT
public:
    explicit TfrmGuardarSesion_(SavedSessions &sessions);
    ~TfrmGuardarSesion_() override;

    QLabel *lblUsuari = nullptr;
    QLineEdit *txtUsr_ = nullptr;
    QLabel *lblPsw = nullptr;
    QLineEdit *MskPsw = nullptr;
    QLabel *lblConfirmaPsw = nullptr;
    QLineEdit *MskPsw1 = nullptr;
    QPushButton *btnAcceptar = nullptr;
    QPushButton *btnSortir = nullptr;
    QLabel *lblObs = nullptr;

    void FormShow();
    void btnAcceptarClick();
    void btnSortirClick();

    // The confirmation of a save, as the customer reads it.
    QString confirmation(const SavedSession &saved, const QString &typedPassword) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();
    void showStoreError(int error);

    std::unique_ptr<SessionStore> m_store;
    bool m_storeIsFtp = false;
};

} // namespace tavolin
