#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavolin {

class Terminal;

// Asks the operator for the folder of data.mdb when it is missing at start.
class TfrmRutaBD : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRutaBD(Terminal &terminal, QWidget *parent = nullptr);

    QLineEdit *txtRuta = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

    void FormShow();
    void btnAceptarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Terminal &m_terminal;
    QString m_rb1;
    QString m_rb2;
    QString m_rb3;
};

} // namespace tavolin
