#pragma once

#include <QDialog>
#include <QString>

class QTimer;
class QToolButton;

namespace tavolin {

class Terminal;

// The slide show's exit button: a small window kept above the slide-show program, which plays
// the language's slide-show file full screen. The window manager does not stack it (a focused
// full-screen window would go over any "always on top" window), so the button raises itself
// every 100 ms instead.
class TfrmPWPoint final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPWPoint(Terminal &terminal);
    ~TfrmPWPoint() override;

    QToolButton *imgExit = nullptr;
    QTimer *TmMostraFormularis = nullptr;

    // Plays `file` through the platform's slide-show command; false, logged, when the command
    // cannot be started.
    bool startShow(const QString &file);
    void FormShow();
    // Ends the slide-show processes in scope, hands unused memory back and closes.
    void imgExitClick();
    void TmMostraFormularisTimer();
    void FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override { }

private:
    Terminal &m_terminal;
    bool m_closing = false;
};

} // namespace tavolin
