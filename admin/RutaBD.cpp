/*
 * Dialog in which the operator sets the folder that holds data.mdb. The constructor builds the
 * label, the path field and two buttons, and passes two attrib commands to the shell's skip. Each
 * time the dialog is shown it reloads the saved path and the localised form texts, keeping rb_1 to
 * rb_3 as its messages. Accepting checks that data.mdb exists in the typed folder, writes the
 * folder to the settings, and closes only after the write succeeds.
 */
#include "admin/RutaBD.h"

#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Localiser.h"
#include "platform/Platform.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcRutaBD, "tavolin.rutabd")

namespace tavolin {

TfrmRutaBD::TfrmRutaBD(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmRutaBD"));
    setWindowTitle(QStringLiteral("Ruta Base de Datos"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(QStringLiteral("Ruta de la BD"), this);
    caption->setObjectName(QStringLiteral("lblRuta"));
    layout->addWidget(caption);
    txtRuta = new QLineEdit(this);
    txtRuta->setObjectName(QStringLiteral("txtRuta"));
    txtRuta->setMinimumWidth(360);
    layout->addWidget(txtRuta);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    btnSortir = new QPushButton(QStringLiteral("&Salir"), this);
    btnSortir->setObjectName(QStringLiteral("btnSortir"));
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnSortir);
    layout->addLayout(buttons);
    // Aceptar runs the check and the save; Salir closes without saving.
    connect(btnAceptar, &QPushButton::clicked, this, &TfrmRutaBD::btnAceptarClick);
    connect(btnSortir, &QPushButton::clicked, this, &QDialog::reject);

    // Hiding the program folder and the database has no meaning here.
    Shell &shell = *terminal.platform().shell;
    // Without a saved path, the terminal's "BD" folder is the default. The commands use the path
    // as read here, not one typed later.
    const QString ruta =
        terminal.settings().readString(keys::settings, keys::ruta, terminal.path(QStringLiteral("BD")));
    shell.skip(QStringLiteral("attrib +h -r -a -s ") + terminal.controllerFolder());
    shell.skip(QStringLiteral("attrib +h -r -a -s ") + ruta + QStringLiteral("/data.mdb"));
}

void TfrmRutaBD::showEvent(QShowEvent *event)
{
    // FormShow runs before the base class, so the field and the texts are filled before the dialog
    // appears.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmRutaBD::FormShow()
{
    // Reread on every show, so text discarded with Salir gives way to the saved value.
    txtRuta->setText(
        m_terminal.settings().readString(keys::settings, keys::ruta, m_terminal.path(QStringLiteral("BD"))));
    const LocalisedTexts texts =
        localise(this, formTexts(FormId::RutaBD), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    // As btnAceptarClick uses them: rb_1 reports a missing file, rb_2 a successful save and rb_3 a
    // failed save.
    m_rb1 = texts.value(QStringLiteral("rb_1"));
    m_rb2 = texts.value(QStringLiteral("rb_2"));
    m_rb3 = texts.value(QStringLiteral("rb_3"));
}

void TfrmRutaBD::btnAceptarClick()
{
    // The typed text is joined with "/data.mdb" exactly as typed, without trimming.
    if (QFileInfo::exists(txtRuta->text() + QStringLiteral("/data.mdb"))) {
        const Status saved = m_terminal.settings().writeString(keys::settings, keys::ruta, txtRuta->text());
        if (!saved) {
            // Saying "saved" here would send the operator away with a terminal that cannot start.
            qCWarning(lcRutaBD).noquote() << "database path not saved:" << saved.error();
            m_terminal.asistent().show(MessageKind::Error, m_rb3);
            return;
        }
        m_terminal.asistent().show(MessageKind::Information, m_rb2);
        // Closing comes only after both the check and the write have succeeded.
        accept();
    } else {
        // The dialog stays open, so the operator can correct the path.
        m_terminal.asistent().show(MessageKind::Error, m_rb1);
    }
}

} // namespace tavolin
