#pragma once

#include "menus/MenuPopup.h"

#include <QDialog>
#include <QPointer>

#include <functional>

namespace tavolin {

// The applications pop-up: the CD burning and e-mail entries, then one button per menu
// application, which starts its program.
class TfrmMenuAplicacions final : public MenuPopup
{
    Q_OBJECT
public:
    explicit TfrmMenuAplicacions(Terminal &terminal);
    ~TfrmMenuAplicacions() override;

    QPushButton *BtnGrabaCD = nullptr;
    QPushButton *btnCorreo = nullptr;

    // Where the two service dialogs come from; each returns a dialog to run modally.
    struct Dialogs
    {
        std::function<QDialog *(QWidget *parent)> cdBurning;
        std::function<QDialog *(QWidget *parent)> mail;
    };
    Dialogs dialogs;

    // Localises, connects and makes the buttons (once, for the whole run).
    void FormCreate();
    int componentCount() const override;

    void BtnGrabaCDClick();
    void btnCorreoClick();

    // The CD or mail dialog opened from here, while it runs.
    bool dialogShowing() const { return !m_dialog.isNull(); }
    QDialog *openDialog() const { return m_dialog; }
    void closeDialogs();

protected:
    void showEvent(QShowEvent *event) override;
    void entryClicked(int index) override;

private:
    void localiseTexts();
    void runDialog(const std::function<QDialog *(QWidget *)> &make);
    // The outside burning program, charged only once it has started.
    void startOutsideBurner(const QString &price, qint64 priceMsecs);
    bool creditCovers(qint64 priceMsecs) const;

    QPointer<QDialog> m_dialog;
};

} // namespace tavolin
