#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

// The operator's dialog for one allowed program: its executable's name and how many copies of
// it may run at once.
class TfrmNovaRestriccio : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNovaRestriccio(QWidget *parent = nullptr);

    QLabel *lblNomAplicacio = nullptr;
    QLineEdit *txtNomAplicacio = nullptr;
    QLabel *lblMaxExecucions = nullptr;
    QLineEdit *txtNumExecucions = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The two buttons of the console's small dialogs: "&Aceptar" closes with OK, "&Salir" with Cancel.
QHBoxLayout *okAndExitButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&exit);

} // namespace tavolin
