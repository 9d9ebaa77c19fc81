#pragma once

#include "menus/Localitzacio.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tavolin {

class Regional;
class Terminal;

namespace startmenu {

// Where the start menu opens: above the bar, at the left edge.
constexpr int menuLeft = 1;
constexpr int menuTop(int barTop)
{
    return barTop - 160;
}

// Where the two pop-ups open. Their component counts are the pop-ups' own (fixed buttons, the
// database connection and one button per entry); a long applications list opens at the top.
constexpr int popupLeft = 249;
constexpr int applicationsTop(int barTop, int components)
{
    return components > 16 ? 66 : barTop - 96 - 32 * components;
}
constexpr int favouritesTop(int barTop, int components)
{
    return barTop - 64 - 32 * components;
}

// Whether the remaining time may be saved: the minutes shown on the label (seconds ignored)
// must exceed the minimum. A minimum of "0" always allows it; an unreadable one reads as 0.
bool mayOpenSaveDialog(const QString &remainingLabel, const QString &minimumText, const Regional &regional);

} // namespace startmenu

// The start menu: a frameless always-on-top pop-up above the bar's start button, created at
// start and only shown and hidden.
class TfrmMenu : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMenu(Terminal &terminal);
    ~TfrmMenu() override;

    // Controls, named as the system names them.
    QPushButton *btnGuardaSesio = nullptr;
    QPushButton *btnRecuperaSesio = nullptr;
    QPushButton *btnTancaSesio = nullptr;
    QPushButton *BtnAplicacions = nullptr;
    QPushButton *btnFavoritos = nullptr;
    QLabel *imgLateral = nullptr;

    // Closes the start menu and both pop-ups, each only if it is showing.
    void TancaMenus();
    // Closes only the applications and favourites pop-ups.
    void closePopups();

    // Where the later dialogs and pop-ups plug in. Unset, the action is skipped.
    struct Hooks
    {
        std::function<void()> openSaveDialog; // modal save-session dialog
        std::function<void()> openRecoverDialog; // modal recover-session dialog
        std::function<void()> toggleApplications; // show at its place, or close
        std::function<void()> toggleFavourites;
        std::function<void()> closePopups; // both pop-ups, where showing
        std::function<bool()> dialogShowing; // one of the dialogs above is open
    };
    Hooks hooks;

    bool dialogShowing() const;

    void btnGuardaSesioClick();
    void btnRecuperaSesioClick();
    void btnTancaSesioClick();
    void BtnAplicacionsClick();
    void btnFavoritosClick();

    // The message texts of the last localisation ("me_1_1", "me_1_2", "me_2").
    QString message(const QString &key) const { return m_messages.value(key); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    // The kiosk's presentation and window-keeper timers, stopped while a dialog of the menu runs.
    void stopTimers();
    void startTimers();

    Terminal &m_terminal;
    LocalisedTexts m_messages;
};

} // namespace tavolin
