#include "menus/MenuAplicacions.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "menus/MenuLauncher.h"
#include "menus/MenuLayout.h"
#include "platform/Platform.h"
#include "services/CdBurning.h"

#include <QDialog>
#include <QLoggingCategory>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcMenuAplicacions, "tavolin.menus.applications")

namespace tavolin {

TfrmMenuAplicacions::TfrmMenuAplicacions(Terminal &terminal)
    : MenuPopup(terminal, QStringLiteral("frmMenuAplicacions"))
{
    BtnGrabaCD = menuButton(this, QStringLiteral("BtnGrabaCD"), QStringLiteral("Grabar CD"),
        m_terminal.path(QStringLiteral("botons/botonsAplicacions/GrabaCD.bmp")));
    BtnGrabaCD->setGeometry(0, 0, menulayout::ButtonWidth, menulayout::RowHeight);
    btnCorreo = menuButton(this, QStringLiteral("btnCorreo"), QStringLiteral("Enviar correo"),
        m_terminal.path(QStringLiteral("botons/botonsAplicacions/Correo.bmp")));
    btnCorreo->setGeometry(-1, menulayout::RowHeight, menulayout::ButtonWidth, menulayout::RowHeight);
    connect(BtnGrabaCD, &QPushButton::clicked, this, &TfrmMenuAplicacions::BtnGrabaCDClick);
    connect(btnCorreo, &QPushButton::clicked, this, &TfrmMenuAplicacions::btnCorreoClick);
}

TfrmMenuAplicacions::~TfrmMenuAplicacions() = default;

void TfrmMenuAplicacions::localiseTexts()
{
    m_messages =
        localise(this, formTexts(FormId::MenuAplicacions), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    // The fixed captions keep the leading blank that parts them from their pictures.
    for (QPushButton *button : {BtnGrabaCD, btnCorreo}) {
        button->setText(QLatin1Char(' ') + button->text().trimmed());
    }
}

void TfrmMenuAplicacions::FormCreate()
{
    localiseTexts();
    connectDatabase(QStringLiteral("ma_2"));
    const QList<Entry> entries = readEntries(QStringLiteral("SELECT * FROM AplicacionsMenu ORDER BY rowid"),
        QStringLiteral("NomAplicacio"), QStringLiteral("NomExe"), QStringLiteral("inici"),
        QStringLiteral("botons/botonsAplicacions/Aplicacions.bmp"));
    const menulayout::PopupLayout layout = menulayout::applications(int(entries.size()));
    makeButtons(entries, layout.buttons);
    setFixedSize(layout.size);
}

int TfrmMenuAplicacions::componentCount() const
{
    return menulayout::applicationsComponents(int(entries().size()));
}

void TfrmMenuAplicacions::showEvent(QShowEvent *event)
{
    MenuPopup::showEvent(event);
    localiseTexts();
    if (WindowSystem *windows = m_terminal.platform().windows.get()) {
        // Only a hint to the panel; the kiosk has none.
        std::ignore = windows->hideFromTaskbar(winId());
    }
}

void TfrmMenuAplicacions::entryClicked(int index)
{
    closePopups();
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setWindowKeeper(true);
    }
    const Entry entry = entries().value(index);
    const QString documents = m_terminal.console() ? m_terminal.console()->documentsFolder() : QString();
    menulauncher::startProgram(m_terminal.platform(), entry.target, entry.folder, documents);
}

bool TfrmMenuAplicacions::creditCovers(qint64 priceMsecs) const
{
    // Something must remain once the CD is paid.
    const TfrmMenuPrincipal *bar = m_terminal.menuPrincipal();
    return bar && bar->remainingTime() - priceMsecs > 0;
}

void TfrmMenuAplicacions::BtnGrabaCDClick()
{
    const ConsoleSettings *console = m_terminal.console();
    const QString price = console ? console->pricePerCd() : QStringLiteral("0");
    const qint64 priceMsecs = cdPriceMsecs(price);
    Asistent &asistent = m_terminal.asistent();
    asistent.setTitle(QStringLiteral("Tavolin"));
    if (!creditCovers(priceMsecs)) {
        asistent.show(MessageKind::Information,
            m_terminal.languageText(QStringLiteral("MsgBox_MenuPrincipal"), QStringLiteral("mp_5")));
        return;
    }
    closePopups();
    if (m_terminal.settings().readInteger(keys::settings, keys::ckDeepBurner, 0) == 0) {
        runDialog(dialogs.cdBurning);
        return;
    }
    const MessageResult answer = asistent.show(MessageKind::Question,
        message(QStringLiteral("gcd_2_1")) + QLatin1Char(' ') + price + QLatin1Char(' ') +
            message(QStringLiteral("gcd_2_2")),
        MessageButtons::YesNo);
    if (answer != MessageResult::Yes) {
        return;
    }
    startOutsideBurner(price, priceMsecs);
}

void TfrmMenuAplicacions::startOutsideBurner(const QString &price, qint64 priceMsecs)
{
    // Time may have run on while the question showed.
    if (!creditCovers(priceMsecs)) {
        Asistent &asistent = m_terminal.asistent();
        asistent.setTitle(QStringLiteral("Tavolin"));
        asistent.show(MessageKind::Information,
            message(QStringLiteral("ma_3_1")) + QLatin1Char(' ') + price + QLatin1Char(' ') +
                message(QStringLiteral("ma_3_2")));
        return;
    }
    Platform &platform = m_terminal.platform();
    const Status started = platform.shell->runCommand(platform.config.cdBurnerCommand(), {}, {}, WindowMode::Normal);
    if (!started) {
        // A burner that is missing or not configured burns nothing and costs nothing.
        qCWarning(lcMenuAplicacions).noquote() << "outside burner not started:" << started.error();
        return;
    }
    if (TfrmMenuPrincipal *bar = m_terminal.menuPrincipal()) {
        bar->addTime(-priceMsecs);
    }
}

void TfrmMenuAplicacions::btnCorreoClick()
{
    closePopups();
    runDialog(dialogs.mail);
}

void TfrmMenuAplicacions::runDialog(const std::function<QDialog *(QWidget *)> &make)
{
    if (!make || m_dialog) {
        return;
    }
    KioskBar *bar = m_terminal.bar();
    if (bar) {
        bar->setIdlePresentation(false);
        bar->setWindowKeeper(false);
    }
    std::unique_ptr<QDialog> dialog(make(nullptr));
    if (dialog) {
        m_dialog = dialog.get();
        dialog->exec();
    }
    m_dialog.clear();
    dialog.reset();
    if (bar) {
        bar->setIdlePresentation(true);
        bar->setWindowKeeper(true);
    }
}

void TfrmMenuAplicacions::closeDialogs()
{
    if (m_dialog) {
        m_dialog->reject();
    }
}

} // namespace tavolin
