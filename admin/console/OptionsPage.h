#pragma once

#include "admin/console/ConsolePage.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace tavolin {

// "Configuración 2" (TabExp2): the charges the bar shows, the currency and its conversion
// factor, the two daily restarts, the background and logo pictures, the Internet options
// button and the burner and presentation switches.
class OptionsPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit OptionsPage(ConsoleServices &console, QWidget *parent = nullptr);

    QCheckBox *ckMostraLblImpresio = nullptr;
    QCheckBox *ckMostraLblCD = nullptr;
    QLineEdit *txtMoneda = nullptr;
    QLineEdit *txtConverion = nullptr;
    QCheckBox *ckReinicia = nullptr;
    QTimeEdit *calReinicia = nullptr;
    QCheckBox *ckReinicia1 = nullptr;
    QTimeEdit *calReinicia1 = nullptr;
    QLineEdit *FitFondo = nullptr;
    QLineEdit *FitLogo = nullptr;
    QPushButton *BtnOpcionsInternet = nullptr;
    QCheckBox *ckDeepBurner = nullptr;
    QPlainTextEdit *MemAvis = nullptr;
    QCheckBox *ckPresentacioPW = nullptr;

    // The delivered background, shown when no other is set or the chosen one is missing.
    QString defaultBackground() const;

    void localise(const LocalisedTexts &texts) override;
    void loaded() override;

    void FitLogoExit();
    void FitFondoExit();
    void BtnOpcionsInternetClick();

Q_SIGNALS:
    // A picture field was left naming a picture for the background screen.
    void logoChanged(const QString &path);
    void backgroundChanged(const QString &path);
};

} // namespace tavolin
