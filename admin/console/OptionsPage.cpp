/*
 * Lays out the options page as one form and wires its few live behaviours; the other fields get no
 * handlers here. The two picture fields each get a browse button, and both leaving the field and
 * picking a file run the same handler, which turns the text into a logoChanged or
 * backgroundChanged signal. The burner notice follows the burner checkbox through a signal, with
 * loaded() setting its starting state, and its text is rebuilt on each localise(). The Internet
 * options button launches a configured command unless the protection setting is on.
 */
#include "admin/console/OptionsPage.h"

#include "admin/InputFilters.h"
#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "menus/TextosMuntats.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

namespace tavolin {

using namespace consolewidgets;

OptionsPage::OptionsPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabExp2"), parent)
{
    auto *form = new QFormLayout(this);
    form->setVerticalSpacing(5);
    ckMostraLblImpresio =
        checkBox(this, QStringLiteral("ckMostraLblImpresio"), QStringLiteral("Mostrar precio por página"));
    ckMostraLblCD = checkBox(this, QStringLiteral("ckMostraLblCD"), QStringLiteral("Mostrar precio por CD"));
    txtMoneda = lineEdit(this, QStringLiteral("txtMoneda"));
    txtConverion = lineEdit(this, QStringLiteral("txtConverion"));
    installDecimalFilter(txtConverion);
    ckReinicia = checkBox(this, QStringLiteral("ckReinicia"), QStringLiteral("Reiniciar el ordenador a las"));
    calReinicia = timeEdit(this, QStringLiteral("calReinicia"), QStringLiteral("HH:mm"));
    ckReinicia1 = checkBox(this, QStringLiteral("ckReinicia1"), QStringLiteral("Reiniciar el ordenador a las"));
    calReinicia1 = timeEdit(this, QStringLiteral("calReinicia1"), QStringLiteral("HH:mm"));
    FitFondo = lineEdit(this, QStringLiteral("FitFondo"));
    FitLogo = lineEdit(this, QStringLiteral("FitLogo"));
    BtnOpcionsInternet = new QPushButton(QStringLiteral("Opciones de Internet"), this);
    BtnOpcionsInternet->setObjectName(QStringLiteral("BtnOpcionsInternet"));
    ckDeepBurner =
        checkBox(this, QStringLiteral("ckDeepBurner"), QStringLiteral("Utilizar el SW de grabación DeepBurner"));
    MemAvis = new QPlainTextEdit(this);
    MemAvis->setObjectName(QStringLiteral("MemAvis"));
    MemAvis->setReadOnly(true);
    MemAvis->setFixedHeight(64);
    ckPresentacioPW = checkBox(this, QStringLiteral("ckPresentacioPW"), QStringLiteral("Presentación PowerPoint"));

    form->addRow(ckMostraLblImpresio);
    form->addRow(ckMostraLblCD);
    form->addRow(label(this, QStringLiteral("lblMoneda"), QStringLiteral("Moneda")), txtMoneda);
    form->addRow(label(this, QStringLiteral("lblConversion"), QStringLiteral("Conversión")), txtConverion);
    // Each restart checkbox sits beside its time on one row, with a stretch that keeps the pair at
    // the left edge.
    for (auto [box, time] : {std::pair{ckReinicia, calReinicia}, std::pair{ckReinicia1, calReinicia1}}) {
        auto *restart = new QHBoxLayout;
        restart->addWidget(box);
        restart->addWidget(time);
        restart->addStretch(1);
        form->addRow(restart);
    }
    // A picture field with a button that picks the file.
    auto pictureRow = [&](const QString &labelName, const QString &caption, QLineEdit *field, const QString &buttonName,
                          std::function<void()> left) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto *browse = new QToolButton(this);
        browse->setObjectName(buttonName);
        browse->setText(QStringLiteral("..."));
        row->addWidget(browse);
        form->addRow(label(this, labelName, caption), row);
        // The same `left` callback runs when the field is left and after a file is picked, so a
        // chosen picture takes effect without the operator leaving the field first.
        m_console.onLeave(field, left);
        connect(browse, &QToolButton::clicked, this, [this, field, left] {
            const QString chosen = QFileDialog::getOpenFileName(this, QString(), QFileInfo(field->text()).path(),
                QStringLiteral("*.bmp *.jpg *.jpeg *.png *.gif"), nullptr, QFileDialog::DontUseNativeDialog);
            // A cancelled dialog returns an empty name, which leaves both the field and the
            // signals untouched.
            if (!chosen.isEmpty()) {
                field->setText(chosen);
                left();
            }
        });
    };
    pictureRow(
        QStringLiteral("lblFons"), QStringLiteral("Imagen de fondo"), FitFondo, QStringLiteral("btnFitFondo"), [this] {
            FitFondoExit();
        });
    pictureRow(
        QStringLiteral("lblRutaLogotipo"), QStringLiteral("Logotipo"), FitLogo, QStringLiteral("btnFitLogo"), [this] {
            FitLogoExit();
        });
    auto *internet = new QHBoxLayout;
    internet->addWidget(BtnOpcionsInternet);
    internet->addStretch(1);
    form->addRow(internet);
    form->addRow(ckDeepBurner);
    form->addRow(MemAvis);
    form->addRow(ckPresentacioPW);
    // toggled fires only on a change, so this keeps the notice in step afterwards while loaded()
    // sets the starting state.
    connect(ckDeepBurner, &QCheckBox::toggled, MemAvis, &QWidget::setEnabled);
    connect(BtnOpcionsInternet, &QPushButton::clicked, this, &OptionsPage::BtnOpcionsInternetClick);
}

QString OptionsPage::defaultBackground() const
{
    // For a media folder "D:/media" this gives "D:/media/fondos/fondo.bmp".
    return m_console.terminal().platform().config.mediaFolder() + QStringLiteral("/fondos/fondo.bmp");
}

void OptionsPage::localise(const LocalisedTexts &texts)
{
    // Rebuilt on every localise so the notice follows a language switch.
    MemAvis->setPlainText(muntats::memAvis(texts.value(QStringLiteral("c_28"))));
}

void OptionsPage::loaded()
{
    // Needed because a checkbox whose state never changes emits no toggled, which would leave the
    // notice enabled beside an unchecked burner switch.
    MemAvis->setEnabled(ckDeepBurner->isChecked());
}

void OptionsPage::FitLogoExit()
{
    // An empty or missing logo path emits nothing, unlike the background below.
    if (QFileInfo(FitLogo->text()).isFile()) {
        Q_EMIT logoChanged(FitLogo->text());
    }
}

void OptionsPage::FitFondoExit()
{
    // The background always emits: an empty field, or "C:/pics/gone.jpg" when that is not a file,
    // sends defaultBackground() instead.
    const QString picture = QFileInfo(FitFondo->text()).isFile() ? FitFondo->text() : defaultBackground();
    Q_EMIT backgroundChanged(picture);
}

void OptionsPage::BtnOpcionsInternetClick()
{
    // An absent protection entry counts as on, so without the setting the button only shows
    // message c_26 and launches nothing.
    if (terminal().settings().readBool(keys::settings, keys::proteccio, true)) {
        terminal().consoleAsistent().show(MessageKind::Information, message(QStringLiteral("c_26")));
        return;
    }
    Platform &platform = terminal().platform();
    // The shell logs a program that cannot start, or a command that is not configured.
    std::ignore = platform.shell->runCommand(platform.config.internetOptionsCommand(), {}, {}, WindowMode::Maximised);
}

} // namespace tavolin
