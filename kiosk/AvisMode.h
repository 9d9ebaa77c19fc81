#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace tavolin {

class Terminal;

// The out-of-service notice that covers the terminal while the lock-down is lifted.
class TfrmAvisMode : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAvisMode(Terminal &terminal);

    QPlainTextEdit *MemAvis = nullptr;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    Terminal &m_terminal;
};

} // namespace tavolin
