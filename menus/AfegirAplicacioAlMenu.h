#pragma once

#include "menus/MenuContent.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tavolin {

class Terminal;

// A browse-for-file field: a line and a button that opens the file browser. Leaving the line
// (or choosing a file) drops the quotes a file browser may have put around the path.
class BrowseField : public QWidget
{
    Q_OBJECT
public:
    BrowseField(QWidget *parent, const QString &name);
    QLineEdit *line() const { return m_line; }
    QToolButton *button() const { return m_button; }
    QString text() const;
    void setText(const QString &text);

private:
    void unquote();
    QLineEdit *m_line;
    QToolButton *m_button;
};

// Adds or edits one application of the applications menu: its name, program, button picture,
// start folder and whether the background screen shows it as a quick-access button.
class TfrmAfegirAplicacio : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAfegirAplicacio(Terminal &terminal, QWidget *parent = nullptr);

    QLabel *lblNomAplicacio = nullptr;
    QLabel *lblNomExecutable = nullptr;
    QLabel *lblRuta = nullptr;
    QLabel *lblInici = nullptr;
    QLineEdit *txtNomAplicacio = nullptr;
    BrowseField *txtNomEjecutable = nullptr;
    BrowseField *dirRuta = nullptr;
    QLineEdit *txtIniciarEn = nullptr;
    QCheckBox *ckAccesDirecte = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *btnSortir = nullptr;

    void setApplication(const menucontent::Application &application);
    menucontent::Application application() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Terminal &m_terminal;
};

} // namespace tavolin
