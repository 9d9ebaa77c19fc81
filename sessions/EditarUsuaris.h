#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

// The operator's edit of one saved session: its remaining time and its expiry date.
class TfrmEditarUsuaris : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditarUsuaris(QWidget *parent = nullptr);

    QLabel *lblNomUsuari = nullptr;
    QLineEdit *txtNomUsuari = nullptr;
    QLabel *lblTempsRestant = nullptr;
    QLineEdit *txtTempsRestant = nullptr;
    QLabel *lblDataMax = nullptr;
    QDateEdit *CaldataCaducA = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

    // Fills the fields; an invalid date leaves the picker at its design value, the never date.
    void setSession(const QString &user, const QString &remaining, const QDate &expiry);
    // The time as typed, in milliseconds; nullopt when it is not a time.
    std::optional<qint64> remainingMsecs() const;
    QDate expiry() const;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tavolin
