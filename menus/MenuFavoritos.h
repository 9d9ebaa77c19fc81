#pragma once

#include "menus/MenuPopup.h"

namespace tavolin {

// The favourites pop-up: one button per favourite page, which opens it in the browser.
class TfrmMenuFavoritos final : public MenuPopup
{
    Q_OBJECT
public:
    explicit TfrmMenuFavoritos(Terminal &terminal);

    // Localises, connects and makes the buttons (once, for the whole run).
    void FormCreate();
    int componentCount() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void entryClicked(int index) override;

private:
    void localiseTexts();
};

} // namespace tavolin
