#pragma once

#include <QWidget>

class QLabel;
class QTimer;

namespace tavolin {

// The updater's banner: borderless, centred, on top of every window while an update runs.
class TfrmMissatge final : public QWidget
{
    Q_OBJECT
public:
    // `text` is the banner's text in the terminal's language.
    explicit TfrmMissatge(const QString &text, QWidget *parent = nullptr);

    QLabel *lblTexte = nullptr;
    QTimer *TmAndabant = nullptr;

    // Puts the banner back on top, shown, without moving or resizing it.
    void TmAndabantTimer();
    // Takes the banner off the screen while the updater waits for a paid session to end, and
    // brings it back afterwards.
    void setHeldBack(bool heldBack);
    bool heldBack() const { return m_heldBack; }

private:
    bool m_heldBack = false;
};

} // namespace tavolin
