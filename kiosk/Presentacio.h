#pragma once

#include "kiosk/IdleShow.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QTimer;
class QToolButton;

namespace tavolin {

class Terminal;

// The idle picture show: full-screen pictures of what the terminal offers, with five flags
// that choose the show's language (never the kiosk's) and the price line of that language.
// It holds one picture, decoded at the screen's size, and decodes one per step.
class TfrmVideo final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmVideo(Terminal &terminal);
    ~TfrmVideo() override;

    // Controls, named as the system names them.
    QLabel *imgPresentacio = nullptr;
    QToolButton *imgFlecha1 = nullptr;
    QToolButton *imgAle = nullptr;
    QToolButton *imgFr = nullptr;
    QToolButton *imgPor = nullptr;
    QToolButton *imgSp = nullptr;
    QToolButton *imgIng = nullptr;
    QLabel *lblPreuPerHora = nullptr;
    QTimer *TmPasaImatge = nullptr;

    void FormCreate();
    void FormShow();
    void TmPasaImatgeTimer();
    void imgAleClick();
    void imgFrClick();
    void imgPorClick();
    void imgSpClick();
    void imgIngClick();
    // The start arrow: the customer wants the terminal.
    void btnIniciClick();
    // Hides and closes the show (a coin, the start arrow).
    void FormClose();

    // The show's language, and the picture on screen (0 before the first one loaded).
    const QString &showLanguage() const { return m_code; }
    int pictureShown() const { return m_shown; }
    // Called with the path of every picture that loads; the benchmark times the first one.
    std::function<void(const QString &)> onPictureShown;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape does not end the show.
    void reject() override { }

private:
    void flagClick(const QString &code);
    bool showPicture(const QString &path);

    Terminal &m_terminal;
    idleshow::PictureCycle m_cycle;
    QString m_code;
    QString m_pictureFolder;
    int m_shown = 0;
    bool m_closing = false;
};

} // namespace tavolin
