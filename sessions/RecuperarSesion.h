#pragma once

#include "sessions/SessionDialog.h"

#include <memory>

namespace tavolin {

class SessionStore;

// The dialog that gives saved time back: the customer's name and password take the session
// out of the store, its time is added to the clock and its working folder copied back.
class TfrmRecuperarSesion : public SessionDialog
{
    Q_OBJECT
public:
    explicit TfrmRecuperarSesion(SavedSessions &sessions);
    ~TfrmRecuperarSesion() override;

    QLabel *lblUsuari = nullptr;
    QLineEdit *txtUsr = nullptr;
    QLabel *lblPsw = nullptr;
    QLineEdit *MskPsw = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;
    QLabel *lblObs = nullptr;

    void FormShow();
    void btnAceptarClick();
    void btnSortirClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What the recovery came to: close the dialog, or leave it open for another try.
    enum class After { Close, StayOpen };
    After recover();
    After storeError(int error);

    std::unique_ptr<SessionStore> m_store;
    bool m_storeIsFtp = false;
};

} // namespace tavolin
