#pragma once

#include <QDialog>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

class Terminal;

// The happy-hour screen, opened from the bar's happy-hour picture: the bonus bands of the
// switched-on mode, as last saved (never the console's unsaved edits).
class TfrmInfoHappyHour final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInfoHappyHour(Terminal &terminal, QWidget *parent = nullptr);

    QGroupBox *lblBonHores = nullptr; // caption "GbBonificacioHora"
    QGroupBox *lblBonMonedes = nullptr; // caption "GbBonificacioMoneda"
    QList<QLineEdit *> datHoraInici, datHoraFi, rxBonHora;
    QList<QLineEdit *> rxMonInici, rxMonFi, rxBonMon;
    QPushButton *btnSortir = nullptr;

    void FormShow();
    void btnSortirClick();

    // The bar's happy-hour picture: the screen shown modally and freed when it closes.
    static void showModal(Terminal &terminal);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Terminal &m_terminal;
};

} // namespace tavolin
