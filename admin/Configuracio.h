#pragma once

#include "common/Result.h"
#include "menus/Localitzacio.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavolin {

class SystemProtection;
class Terminal;
struct BonusSettings;

// The operator's console. It lives for the whole run and its fields hold the live value of most
// settings: other forms read a price, a path or a switch straight from here.
class TfrmConfiguracio : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PageCount = 15;

    explicit TfrmConfiguracio(Terminal &terminal, QWidget *parent = nullptr);
    ~TfrmConfiguracio() override;

    // Start-up: loads the settings, empties the customer's folders and applies the lock-down
    // state, which starts the kiosk's clock.
    void FormCreate();
    // Shown: loads the settings, localises in the kiosk's language and opens page 0.
    void FormShow();
    // Localises the console from the file of `code`; the kiosk's language and the settings stay
    // as they are (the flags use it to show the console in another language until it is next shown).
    void Localitza(const QString &code);

    // Reads every key into the fields / writes every field to its key, in the system's order.
    void CarregaConfiguracio();
    // Returns failure when the minutes-per-unit field does not parse: the keys before the credit
    // rate are written by then, those after it are not.
    Status GuardaConfiguracio();

    // The administrator password. The two fields start empty and mean "unchanged" while both stay
    // empty; the stored value is a salted hash (an old plain-text value is accepted once).
    bool passwordIsSet() const;
    bool checkPassword(const QString &typed) const;
    bool passwordFieldsDiffer() const;

    // The customer's working folders (from the platform file).
    const QString &documentsFolder() const { return m_documentsFolder; }
    const QString &desktopFolder() const { return m_desktopFolder; }
    int reportPeriodIndex() const { return m_reportPeriodIndex; }

    // The bonus tables as they stand in the fields.
    BonusSettings bonusSettings() const;
    void showPage(int index);
    int currentPage() const;

    // Settings fields, named as the system names them; other forms read them directly.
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
    QLineEdit *txtDuracio = nullptr;
    QComboBox *cmbCOM = nullptr;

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

    QLineEdit *txtDireccionRemitente = nullptr;
    QLineEdit *txtDireccionDestinatario = nullptr;
    QLineEdit *txtAsumpte = nullptr;
    QList<QLineEdit *> txtcopia; // txtcopia1 .. txtcopia4
    QLineEdit *txtDataUltimEnviament = nullptr;
    QLineEdit *txtDataSeguentEnviament = nullptr;
    QComboBox *cbEnviament = nullptr;

    QCheckBox *ckConsultaContadors = nullptr;
    QCheckBox *ckGuardaSesionsFTP = nullptr;
    QLineEdit *txtServidorFTP = nullptr;
    QLineEdit *txtUsuariFTP = nullptr;
    QLineEdit *txtContrasenyaFTP = nullptr;
    QLineEdit *txtNomEmpresa = nullptr;
    QLineEdit *txtDireccioEmpresa = nullptr;
    QLineEdit *txtPoblacioEmpresa = nullptr;
    QLineEdit *txtTelefonEmpresa = nullptr;
    QLineEdit *txtNIFEmpresa = nullptr;
    QLineEdit *txtNIFLletra = nullptr;

    QCheckBox *rbBonificacioHoras = nullptr;
    QCheckBox *rbBonificacioMonedes = nullptr;
    QList<QTimeEdit *> datHoraInici; // 1..4 at 0..3
    QList<QTimeEdit *> datHoraFi;
    QList<QDoubleSpinBox *> rxBonHora;
    QList<QDoubleSpinBox *> rxMonInici;
    QList<QDoubleSpinBox *> rxMonFi;
    QList<QDoubleSpinBox *> rxBonMon;

    QLineEdit *txtMailServerAddr = nullptr;
    QLineEdit *txtMailUserName = nullptr;
    QLineEdit *txtMailPassword = nullptr;
    QLineEdit *txtMailRemitente = nullptr;

    QLineEdit *txtVersioActual = nullptr;
    QPushButton *btnDescarga = nullptr;

    // Frame.
    QTreeWidget *ArbreMenu = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QLabel *LCaption = nullptr;
    QToolButton *Image2 = nullptr; // help
    QWidget *pnlBotons = nullptr;
    QToolButton *imgApaga = nullptr;
    QLabel *lblApagaMakina = nullptr;
    QToolButton *imgTancaPrograma = nullptr;
    QLabel *lblTancaAplicacio = nullptr;
    QPushButton *btnProteger = nullptr;
    QPushButton *btnDesproteger = nullptr;

    // The pause between asking for a restart and running it, so that the last commands finish.
    int restartDelayMs = 2000;

    // The lock-down, applied at start-up and switched by the two buttons.
    SystemProtection &proteccio() { return *m_proteccio; }
    QLabel *lblDuracio = nullptr;
    // Flags of the title panel: esp, ale, ang, fra, por.
    QToolButton *imgSp = nullptr;
    QToolButton *imgAle = nullptr;
    QToolButton *imgIng = nullptr;
    QToolButton *imgFr = nullptr;
    QToolButton *imgPor = nullptr;

    // Handlers.
    void ArbreMenuChanging(int item);
    // Saves the settings and leaves the watches as the lock-down wants them.
    void FormClose();
    void Image2Click();
    void imgApagaClick();
    void imgTancaProgramaClick();
    void BtnOpcionsInternetClick();
    void FitLogoExit();
    void FitFondoExit();
    void txtDuracioExit();
    void txtFtpExit();
    void rbBonificacioHorasClick();
    void rbBonificacioMonedesClick();
    void dirRutaEnter();
    void dirRutaExit();
    void mskConfirmaPSWExit();
    void btnProtegerClick();
    void btnDesprotegerClick();

    // Every way of closing the console (Escape, the window manager, done()) passes here.
    void done(int result) override;

Q_SIGNALS:
    // A picture field was left naming a picture for the background screen.
    void logoChanged(const QString &path);
    void backgroundChanged(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // A text of the console's message section in the current language.
    QString message(const QString &key) const;
    void buildFrame();
    QWidget *buildPage0();
    QWidget *buildPage1();
    QWidget *buildReportPage();
    QWidget *buildFtpPage();
    QWidget *buildBonusPage();
    QWidget *buildMailPage();
    QWidget *buildVersionPage();
    QWidget *pendingPage(int index);
    QWidget *buildHeader();
    QWidget *buildBottomBar();
    // Handlers of a field's focus moving to another control of the console, and of a click on a
    // picture label. A window losing activation is not leaving the field.
    void onEnter(QWidget *field, std::function<void()> handler);
    void onLeave(QWidget *field, std::function<void()> handler);
    void onClick(QWidget *label, std::function<void()> handler);
    QString formatDuracio(const QString &text) const;
    void updateBonusTables();
    void updateHappyHourPicture();
    QString folderWithSeparator(const QString &folder) const;
    QString defaultBackground() const;

    Terminal &m_terminal;
    QString m_storedPassword;
    QString m_documentsFolder;
    QString m_desktopFolder;
    QString m_rememberedRuta;
    int m_reportPeriodIndex = 0;
    bool m_restarting = false;
    QHash<QObject *, std::function<void()>> m_enterHandlers;
    QHash<QObject *, std::function<void()>> m_leaveHandlers;
    QHash<QObject *, std::function<void()>> m_clickHandlers;
    std::unique_ptr<SystemProtection> m_proteccio;
    // Texts the last localisation kept: messages and the parts of assembled captions.
    LocalisedTexts m_texts;
};

} // namespace tavolin
