#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavolin {

// The operator's dialog for one window title (or a piece of one); every letter typed becomes
// lower case.
class TfrmAfegirCaption : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAfegirCaption(QWidget *parent = nullptr);

    QLabel *lblCaption = nullptr;
    QLineEdit *txtCaption = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tavolin
