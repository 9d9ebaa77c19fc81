/*
 * Builds the general settings page and keeps the state behind its password and database-folder
 * fields. The constructor lays out the form and the coin-acceptor group. It registers leave and
 * enter handlers through the console services. loadPassword and loadDatabaseFolder take the stored
 * values. passwordToSave and databaseFolderToSave then decide what a save writes. dirRutaEnter
 * must run before dirRutaExit, because the exit handler compares the field with the text
 * remembered on entry and writes `ruta` at once when they differ. chooseFolder sends a picked
 * database folder through that same pair.
 */
#include "admin/console/GeneralPage.h"

#include "admin/InputFilters.h"
#include "admin/console/Widgets.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "platform/Crypto.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QToolButton>

// Warnings from this page, such as a database folder that could not be written, are logged under
// this category.
Q_LOGGING_CATEGORY(lcConsolePage, "tavolin.console.general")

namespace tavolin {

using namespace consolewidgets;

GeneralPage::GeneralPage(ConsoleServices &console, QWidget *parent)
    : ConsolePage(console, QStringLiteral("TabExp1"), parent)
{
    auto *form = new QFormLayout(this);
    form->setVerticalSpacing(5);
    ePassword = lineEdit(this, QStringLiteral("ePassword"), true);
    mskConfirmaPSW = lineEdit(this, QStringLiteral("mskConfirmaPSW"), true);
    // An asterisk for every character typed.
    for (QLineEdit *secret : {ePassword, mskConfirmaPSW}) {
        secret->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    ckEsborraPassword = checkBox(this, QStringLiteral("ckEsborraPassword"), QStringLiteral("Quitar la contraseña"));
    dirRuta = lineEdit(this, QStringLiteral("dirRuta"));
    dirSesionsGuardades = lineEdit(this, QStringLiteral("dirSesionsGuardades"));
    txtValitMaxim = lineEdit(this, QStringLiteral("txtValitMaxim"));
    txtMinimGuardar = lineEdit(this, QStringLiteral("txtMinimGuardar"));
    txtDescontarImpresio = lineEdit(this, QStringLiteral("txtDescontarImpresio"));
    txtDescontarGrabacio = lineEdit(this, QStringLiteral("txtDescontarGrabacio"));
    txtUnitat = lineEdit(this, QStringLiteral("txtUnitat"));
    CkMostrarGuardarSesion =
        checkBox(this, QStringLiteral("CkMostrarGuardarSesion"), QStringLiteral("Mostrar Guardar Sesión"));
    txtDuracio = lineEdit(this, QStringLiteral("txtDuracio"));
    // Only two ports are offered, and index 0 (COM1) is current until the settings load another.
    cmbCOM = new QComboBox(this);
    cmbCOM->setObjectName(QStringLiteral("cmbCOM"));
    cmbCOM->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});

    form->addRow(label(this, QStringLiteral("lblPsw"), QStringLiteral("Contraseña")), ePassword);
    form->addRow(
        label(this, QStringLiteral("lblConfirmarPsw"), QStringLiteral("Confirmar Contraseña")), mskConfirmaPSW);
    form->addRow(ckEsborraPassword);
    form->addRow(label(this, QStringLiteral("lblRutaBD"), QStringLiteral("Ruta de la BD")),
        folderRow(dirRuta, QStringLiteral("btnDirRuta")));
    form->addRow(label(this, QStringLiteral("lblRutaTreball"), QStringLiteral("Ruta Sesiones Guardadas")),
        folderRow(dirSesionsGuardades, QStringLiteral("btnDirSesionsGuardades")));
    form->addRow(label(this, QStringLiteral("lblValitMaxim"), QStringLiteral("Validez máxima (días)")), txtValitMaxim);
    form->addRow(
        label(this, QStringLiteral("lblMinimGuardar"), QStringLiteral("Mínimo para guardar (min.)")), txtMinimGuardar);
    form->addRow(label(this, QStringLiteral("lblDescontarImpresio"), QStringLiteral("Minutos por página")),
        txtDescontarImpresio);
    form->addRow(label(this, QStringLiteral("lblDescontarCD"), QStringLiteral("Minutos por CD")), txtDescontarGrabacio);
    form->addRow(label(this, QStringLiteral("lblUnitatXarxa"), QStringLiteral("Unidad de red")), txtUnitat);
    // Full width: in some languages the caption is longer than the field column.
    form->addRow(CkMostrarGuardarSesion);
    // No key names this group's title: it keeps its caption in every language.
    auto *coin = new QGroupBox(QStringLiteral("Configuración del Monedero"), this);
    coin->setObjectName(QStringLiteral("GbMonedero"));
    auto *coinForm = new QFormLayout(coin);
    coinForm->setVerticalSpacing(5);
    lblDuracio = label(coin, QStringLiteral("lblDuracio"), QStringLiteral("Minutos por €"));
    coinForm->addRow(lblDuracio, txtDuracio);
    coinForm->addRow(label(coin, QStringLiteral("lblPortCom"), QStringLiteral("Puerto")), cmbCOM);
    form->addRow(coin);

    // These four fields take decimal numbers. txtDescontarGrabacio and txtUnitat get no filter
    // here.
    for (QLineEdit *decimal : {txtMinimGuardar, txtDescontarImpresio, txtValitMaxim, txtDuracio}) {
        installDecimalFilter(decimal);
    }
    // Leaving the confirmation field warns about a mismatch. Entering dirRuta remembers its text
    // for the leave handler to compare. Leaving txtDuracio rewrites it with one decimal.
    m_console.onLeave(mskConfirmaPSW, [this] {
        mskConfirmaPSWExit();
    });
    m_console.onEnter(dirRuta, [this] {
        dirRutaEnter();
    });
    m_console.onLeave(dirRuta, [this] {
        dirRutaExit();
    });
    m_console.onLeave(txtDuracio, [this] {
        txtDuracioExit();
    });
}

// The field takes the spare width (stretch 1) beside a "..." button that opens chooseFolder for
// that same field. The returned layout has no parent until addRow takes it.
QLayout *GeneralPage::folderRow(QLineEdit *field, const QString &buttonName)
{
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    auto *browse = new QToolButton(this);
    browse->setObjectName(buttonName);
    browse->setText(QStringLiteral("..."));
    row->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this, field] {
        chooseFolder(field);
    });
    return row;
}

// The dialog starts at the field's current text. An empty result means the operator cancelled.
void GeneralPage::chooseFolder(QLineEdit *field)
{
    // Qt's own dialog, as a transient of the console, so that it shows above the notice too.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QString(), field->text(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) {
        return;
    }
    // A picked folder counts as typed into the field and left.
    if (field == dirRuta) {
        dirRutaEnter();
        dirRuta->setText(folderWithSeparator(chosen));
        dirRutaExit();
    } else {
        field->setText(folderWithSeparator(chosen));
    }
}

// A stored value of blanks alone counts as no password, so "  " gives false.
bool GeneralPage::passwordIsSet() const
{
    return !m_storedPassword.trimmed().isEmpty();
}

// The comparison against the stored value, hash or old plain text, is left entirely to
// crypto::verifyPassword.
bool GeneralPage::checkPassword(const QString &typed) const
{
    return crypto::verifyPassword(typed, m_storedPassword);
}

bool GeneralPage::passwordFieldsDiffer() const
{
    return ePassword->text() != mskConfirmaPSW->text();
}

// A missing stored value becomes empty. Clearing both fields and the box makes them mean
// "unchanged" again.
void GeneralPage::loadPassword(const std::optional<QString> &stored)
{
    m_storedPassword = stored.value_or(QString());
    ePassword->clear();
    mskConfirmaPSW->clear();
    ckEsborraPassword->setChecked(false);
}

// The inner optional is empty when the file should be left as it is, and holds the value to write
// otherwise. Some worked cases: the box ticked gives "". Fields "abc"/"abc" give
// hashPassword("abc"). Fields "  "/"  " give "". Both fields empty with a stored plain "abc" give
// its hash. Fields "a"/"b" give an empty optional.
Result<std::optional<QString>> GeneralPage::passwordToSave()
{
    // Both fields empty leave the password as it is, and so do fields that differ: the operator
    // hears of it (c_10) when leaving the confirmation and when closing the console. Blanks alone
    // are no password (the service code opens the console without asking), so they are stored
    // as none.
    QString password = m_storedPassword;
    // The box wins over anything typed in the two fields.
    if (ckEsborraPassword->isChecked()) {
        password.clear();
    } else if (passwordFieldsDiffer()) {
        return std::optional<QString>();
    } else if (!mskConfirmaPSW->text().isEmpty()) {
        // The fields are equal by this point, so reading only the confirmation is enough.
        password = mskConfirmaPSW->text().trimmed().isEmpty() ? QString() : hashPassword(mskConfirmaPSW->text());
        // A blank-only entry was cleared on purpose above. An empty result here can only come from
        // a failed hash, and m_storedPassword is left untouched.
        if (password.isEmpty() && !mskConfirmaPSW->text().trimmed().isEmpty()) {
            return Result<std::optional<QString>>::failure(QStringLiteral("no password hash could be made"));
        }
    } else if (password.trimmed().isEmpty()) {
        password.clear();
    } else if (!crypto::isPasswordHash(password)) {
        // An old plain-text password is stored as a hash from now on; if no hash can be made it
        // stays as it is rather than being lost.
        const QString hashed = hashPassword(password);
        if (hashed.isEmpty()) {
            return std::optional<QString>();
        }
        password = hashed;
    }
    // Kept at once, so passwordIsSet and checkPassword see the new value before the console
    // reloads anything.
    m_storedPassword = password;
    return std::optional<QString>(password);
}

// The stored value is normalised, so "C:/bd" shows as "C:/bd/".
void GeneralPage::loadDatabaseFolder(const QString &stored)
{
    dirRuta->setText(folderWithSeparator(stored));
}

std::optional<QString> GeneralPage::databaseFolderToSave() const
{
    // m_rememberedRuta is updated on entering the field and after a successful immediate write. A
    // folder already written by dirRutaExit is therefore not written again. A field that has never
    // been entered is compared with an empty string.
    if (dirRuta->text() == m_rememberedRuta) {
        return std::nullopt;
    }
    return dirRuta->text();
}

// Worked cases: "a///" is cut to "a/", "a" becomes "a/", and "" becomes "/". Only '/' is looked
// at, so a trailing backslash is not seen as a separator.
QString GeneralPage::folderWithSeparator(const QString &folder)
{
    QString f = folder;
    while (f.endsWith(QLatin1String("//"))) {
        f.chop(1);
    }
    if (!f.endsWith(QLatin1Char('/'))) {
        f += QLatin1Char('/');
    }
    return f;
}

// The text is parsed and formatted with the terminal's regional settings, so "2" is shown as that
// locale's form of 2.0. Unparsable text comes back unchanged.
QString GeneralPage::formatDuracio(const QString &text) const
{
    const Regional &regional = m_console.terminal().regional();
    const auto value = regional.parseFloat(text);
    return value ? regional.formatFixed(*value, 1) : text;
}

void GeneralPage::loaded()
{
    // An empty or missing folder is not a directory either, so it also raises c_2.
    if (!QFileInfo(dirRuta->text()).isDir()) {
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_2")));
    }
}

void GeneralPage::mskConfirmaPSWExit()
{
    // Only a warning: both fields keep their text, and passwordToSave then leaves the password
    // unchanged.
    if (passwordFieldsDiffer()) {
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_10")));
    }
}

void GeneralPage::dirRutaEnter()
{
    m_rememberedRuta = dirRuta->text();
}

void GeneralPage::dirRutaExit()
{
    // No change since entering means nothing is written and no message is shown.
    if (dirRuta->text() == m_rememberedRuta) {
        return;
    }
    // Written straight away rather than with the console's save.
    const Status saved = terminal().settings().writeString(keys::settings, keys::ruta, dirRuta->text());
    if (!saved) {
        // Not remembered: the console's next save tries again.
        qCWarning(lcConsolePage).noquote() << "database folder not saved:" << saved.error();
        terminal().consoleAsistent().show(MessageKind::Error, message(QStringLiteral("c_noguardat")));
        return;
    }
    // Remembering the written text makes databaseFolderToSave skip it on the next save.
    m_rememberedRuta = dirRuta->text();
    terminal().consoleAsistent().show(MessageKind::Information, message(QStringLiteral("c_12")));
}

void GeneralPage::txtDuracioExit()
{
    txtDuracio->setText(formatDuracio(txtDuracio->text()));
}

} // namespace tavolin
