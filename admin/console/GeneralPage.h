#pragma once

#include "admin/console/ConsolePage.h"
#include "platform/Crypto.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;

namespace tavolin {

// "Configuración 1" (TabExp1): the administrator password, the database and saved-sessions
// folders, the session limits and charges, and the coin acceptor's price and port.
class GeneralPage final : public ConsolePage
{
    Q_OBJECT
public:
    explicit GeneralPage(ConsoleServices &console, QWidget *parent = nullptr);

    QLineEdit *ePassword = nullptr;
    QLineEdit *mskConfirmaPSW = nullptr;
    QCheckBox *ckEsborraPassword = nullptr;
    QLineEdit *dirRuta = nullptr;
    QLineEdit *dirSesionsGuardades = nullptr;
    QLineEdit *txtValitMaxim = nullptr;
    QLineEdit *txtMinimGuardar = nullptr;
    QLineEdit *txtDescontarImpresio = nullptr;
    QLineEdit *txtDescontarGrabacio = nullptr;
    QLineEdit *txtUnitat = nullptr;
    QCheckBox *CkMostrarGuardarSesion = nullptr;
    QLabel *lblDuracio = nullptr;
    QLineEdit *txtDuracio = nullptr;
    QComboBox *cmbCOM = nullptr;

    // The administrator password. The two fields start empty and mean "unchanged" while both
    // stay empty; the stored value is a salted hash (an old plain-text value is accepted once).
    bool passwordIsSet() const;
    bool checkPassword(const QString &typed) const;
    bool passwordFieldsDiffer() const;
    // The settings rows' view of the password: what the file holds, and what a save writes.
    void loadPassword(const std::optional<QString> &stored);
    // Fails when a new password cannot be hashed: the stored one then stays.
    Result<std::optional<QString>> passwordToSave();
    // Makes the stored form of a new password; empty when it cannot (no random source).
    std::function<QString(const QString &)> hashPassword = crypto::hashPassword;

    // The database folder as the operator last entered it; a save writes `ruta` only when the
    // field differs from it.
    void loadDatabaseFolder(const QString &stored);
    std::optional<QString> databaseFolderToSave() const;

    // Exactly one separator at the end: one is added when missing and a doubled one is cut.
    static QString folderWithSeparator(const QString &folder);
    // The minutes-per-unit field's text with one decimal, as it displays its value; text that is
    // no number stays for the save to refuse.
    QString formatDuracio(const QString &text) const;

    void loaded() override;

    void mskConfirmaPSWExit();
    void dirRutaEnter();
    void dirRutaExit();
    void txtDuracioExit();

    // The folder picker of a folder field.
    void chooseFolder(QLineEdit *field);

private:
    QLayout *folderRow(QLineEdit *field, const QString &buttonName);

    QString m_storedPassword;
    QString m_rememberedRuta;
};

} // namespace tavolin
