#include "admin/Configuracio.h"

#include "admin/InputFilters.h"
#include "admin/Proteccio.h"
#include "app/Terminal.h"
#include "common/Money.h"
#include "common/SettingsKeys.h"
#include "common/funcions.h"
#include "kiosk/Asistent.h"
#include "kiosk/Bonificacio.h"
#include "kiosk/MenuPrincipal.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Idiomes.h"
#include "menus/Localiser.h"
#include "menus/TextosMuntats.h"
#include "platform/Crypto.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

Q_LOGGING_CATEGORY(lcConsole, "tavolin.console")

namespace tavolin {

namespace {

const char *const DesignTreeItems[TfrmConfiguracio::PageCount] = {
    "Configuración 1 ...",
    "Configuración 2 ...",
    "Ejecución de Aplicaciones ...",
    "Configuración Menú Aplicaciones ...",
    "Configuración Menú Favoritos ...",
    "Configuración Botones 1 ...",
    "Configuración Botones 2 ...",
    "Contadores ...",
    "Configuración Correo ...",
    "Administración de Sesiones ...",
    "Cerrar Ventanas ...",
    "Configuración ftp ...",
    "Happy Hour",
    "Aplicacion Mails ...",
    "Versión ...",
};

QLineEdit *lineEdit(QWidget *parent, const char *name, bool secret = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (secret) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *caption)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel *label(QWidget *parent, const char *name, const char *caption)
{
    auto *l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QTimeEdit *timeEdit(QWidget *parent, const QString &name, const char *format)
{
    auto *edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QLatin1String(format));
    return edit;
}

QToolButton *pictureButton(QWidget *parent, const char *name, const char *icon, int size)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QDoubleSpinBox *spin(QWidget *parent, const QString &name, int decimals)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(decimals);
    box->setRange(0, 1'000'000);
    return box;
}

} // namespace

TfrmConfiguracio::TfrmConfiguracio(Terminal &terminal, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_terminal(terminal)
    , m_proteccio(std::make_unique<SystemProtection>(terminal))
{
    setObjectName(QStringLiteral("frmConfiguracio"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setModal(true);
    buildFrame();
}

TfrmConfiguracio::~TfrmConfiguracio() = default;

void TfrmConfiguracio::FormCreate()
{
    // 1.
    Localitza(m_terminal.idiomaActual());
    CarregaConfiguracio();
    // 2. Ten pixels from the top of the screen, centred across.
    if (QScreen *screen = QApplication::primaryScreen()) {
        move(screen->geometry().center().x() - width() / 2, screen->geometry().top() + 10);
    }
    // 3. Before anything is written into them.
    if (PolicyStore *store = m_terminal.platform().policies.get()) {
        proteccio::createPolicyKeys(*store);
    }
    // 4. Nothing of an earlier customer survives a restart.
    BuidaCarpeta(m_desktopFolder);
    BuidaCarpeta(m_documentsFolder);
    QDir().mkpath(m_documentsFolder);
    // 6. A sessions store that cannot be found may sit on a share that went away: let go of the
    // share, so that the sessions' upkeep connects it afresh.
    const QString sessionsFolder = dirSesionsGuardades->text();
    if (!sessionsFolder.trimmed().isEmpty() && !txtUnitat->text().trimmed().isEmpty() &&
        !QFileInfo::exists(sessionsFolder + QStringLiteral("dataSesions.mdb"))) {
        if (System *system = m_terminal.platform().system.get()) {
            const Status unmapped = system->unmapShare(QDir::cleanPath(sessionsFolder));
            if (!unmapped) {
                qCWarning(lcConsole).noquote() << "cannot let go of the sessions share:" << unmapped.error();
            }
        }
    }
    // 7. The watches' queries come with the watches.
    // 8. Either way the clock starts; a failed policy write leaves it stopped.
    if (m_terminal.settings().readBool(keys::settings, keys::proteccio, true)) {
        m_proteccio->protect();
    } else {
        m_proteccio->unprotect();
    }
    // 9. The mail component is part of this program here: nothing to register.
    m_terminal.platform().shell->skip(QStringLiteral("regsvr32 c:\\windows\\system32\\AOSMTP.dll"));
}

void TfrmConfiguracio::buildFrame()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    ArbreMenu = new QTreeWidget(this);
    ArbreMenu->setObjectName(QStringLiteral("ArbreMenu"));
    ArbreMenu->setHeaderHidden(true);
    ArbreMenu->setRootIsDecorated(false);
    ArbreMenu->setSelectionBehavior(QAbstractItemView::SelectRows);
    ArbreMenu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ArbreMenu->setFixedWidth(230);
    for (const char *text : DesignTreeItems) {
        new QTreeWidgetItem(ArbreMenu, QStringList{QString::fromUtf8(text)});
    }
    middle->addWidget(ArbreMenu);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildHeader());
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (int i = 0; i < PageCount; ++i) {
        QWidget *page = nullptr;
        switch (i) {
        case 0:
            page = buildPage0();
            break;
        case 1:
            page = buildPage1();
            break;
        case 8:
            page = buildReportPage();
            break;
        case 11:
            page = buildFtpPage();
            break;
        case 12:
            page = buildBonusPage();
            break;
        case 13:
            page = buildMailPage();
            break;
        case 14:
            page = buildVersionPage();
            break;
        default:
            page = pendingPage(i);
            break;
        }
        PageControl1->addWidget(page);
    }
    right->addWidget(PageControl1, 1);
    middle->addLayout(right, 1);
    outer->addLayout(middle, 1);
    outer->addWidget(buildBottomBar());

    connect(ArbreMenu, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) {
            ArbreMenuChanging(ArbreMenu->indexOfTopLevelItem(item));
        }
    });
    // Return in a field must never press a button: protecting or unprotecting restarts the computer.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setFixedSize(842, 503);
}

QWidget *TfrmConfiguracio::buildHeader()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlCaption"));
    auto *header = new QHBoxLayout(panel);
    header->setContentsMargins(8, 4, 8, 4);
    header->setSpacing(2);
    auto *icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(QPixmap(QStringLiteral(":/art/console.png")));
    header->addWidget(icon);
    header->addSpacing(4);
    LCaption = label(panel, "LCaption", "");
    QFont captionFont = LCaption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(16);
    LCaption->setFont(captionFont);
    header->addWidget(LCaption, 1);

    Image2 = pictureButton(panel, "Image2", ":/art/consolehelp.png", 28);
    connect(Image2, &QToolButton::clicked, this, &TfrmConfiguracio::Image2Click);
    header->addWidget(Image2);
    header->addSpacing(4);
    // The flags show the console in another language without touching the kiosk's.
    const std::array<std::pair<QToolButton **, const char *>, 5> flags{{
        {&imgSp, "imgSp"},
        {&imgAle, "imgAle"},
        {&imgIng, "imgIng"},
        {&imgFr, "imgFr"},
        {&imgPor, "imgPor"},
    }};
    for (size_t i = 0; i < flags.size(); ++i) {
        const QString code = idiomes::languages()[i].code.toString();
        auto *flag = new QToolButton(panel);
        flag->setObjectName(QLatin1String(flags[i].second));
        flag->setIcon(QIcon(QStringLiteral(":/art/flag_") + code + QStringLiteral(".png")));
        flag->setIconSize(QSize(24, 16));
        flag->setFixedSize(28, 22);
        flag->setAutoRaise(true);
        flag->setToolTip(idiomes::languages()[i].flagHint.toString());
        connect(flag, &QToolButton::clicked, this, [this, code] {
            Localitza(code);
        });
        header->addWidget(flag);
        *flags[i].first = flag;
    }
    return panel;
}

QWidget *TfrmConfiguracio::buildBottomBar()
{
    pnlBotons = new QWidget(this);
    pnlBotons->setObjectName(QStringLiteral("pnlBotons"));
    auto *bottom = new QHBoxLayout(pnlBotons);
    bottom->setContentsMargins(8, 4, 8, 6);
    auto redLabel = [this](const char *name, const char *caption) {
        QLabel *l = label(pnlBotons, name, caption);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        QPalette red = l->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(red);
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };
    imgApaga = pictureButton(pnlBotons, "imgApaga", ":/art/restart.png", 24);
    lblApagaMakina = redLabel("lblApagaMakina", "Reiniciar el ordenador");
    imgTancaPrograma = pictureButton(pnlBotons, "imgTancaPrograma", ":/art/exit.png", 24);
    lblTancaAplicacio = redLabel("lblTancaAplicacio", "Cerrar el programa");
    bottom->addWidget(imgApaga);
    bottom->addWidget(lblApagaMakina);
    bottom->addSpacing(16);
    bottom->addWidget(imgTancaPrograma);
    bottom->addWidget(lblTancaAplicacio);
    bottom->addStretch(1);
    btnProteger = new QPushButton(QStringLiteral("&Proteger Sistema"), pnlBotons);
    btnProteger->setObjectName(QStringLiteral("btnProteger"));
    btnDesproteger = new QPushButton(QStringLiteral("&Desproteger Sistema"), pnlBotons);
    btnDesproteger->setObjectName(QStringLiteral("btnDesproteger"));
    bottom->addWidget(btnProteger);
    bottom->addWidget(btnDesproteger);

    connect(imgApaga, &QToolButton::clicked, this, &TfrmConfiguracio::imgApagaClick);
    onClick(lblApagaMakina, [this] {
        imgApagaClick();
    });
    connect(imgTancaPrograma, &QToolButton::clicked, this, &TfrmConfiguracio::imgTancaProgramaClick);
    onClick(lblTancaAplicacio, [this] {
        imgTancaProgramaClick();
    });
    connect(btnProteger, &QPushButton::clicked, this, &TfrmConfiguracio::btnProtegerClick);
    connect(btnDesproteger, &QPushButton::clicked, this, &TfrmConfiguracio::btnDesprotegerClick);
    return pnlBotons;
}

QWidget *TfrmConfiguracio::buildPage0()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabExp1"));
    auto *form = new QFormLayout(page);
    form->setVerticalSpacing(5);
    ePassword = lineEdit(page, "ePassword", true);
    mskConfirmaPSW = lineEdit(page, "mskConfirmaPSW", true);
    // An asterisk for every character typed.
    for (QLineEdit *secret : {ePassword, mskConfirmaPSW}) {
        secret->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    ckEsborraPassword = checkBox(page, "ckEsborraPassword", "Quitar la contraseña");
    dirRuta = lineEdit(page, "dirRuta");
    dirSesionsGuardades = lineEdit(page, "dirSesionsGuardades");
    txtValitMaxim = lineEdit(page, "txtValitMaxim");
    txtMinimGuardar = lineEdit(page, "txtMinimGuardar");
    txtDescontarImpresio = lineEdit(page, "txtDescontarImpresio");
    txtDescontarGrabacio = lineEdit(page, "txtDescontarGrabacio");
    txtUnitat = lineEdit(page, "txtUnitat");
    CkMostrarGuardarSesion = checkBox(page, "CkMostrarGuardarSesion", "Mostrar Guardar Sesión");
    txtDuracio = lineEdit(page, "txtDuracio");
    cmbCOM = new QComboBox(page);
    cmbCOM->setObjectName(QStringLiteral("cmbCOM"));
    cmbCOM->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});

    form->addRow(label(page, "lblPsw", "Contraseña"), ePassword);
    form->addRow(label(page, "lblConfirmarPsw", "Confirmar Contraseña"), mskConfirmaPSW);
    form->addRow(ckEsborraPassword);
    form->addRow(label(page, "lblRutaBD", "Ruta de la BD"), dirRuta);
    form->addRow(label(page, "lblRutaTreball", "Ruta Sesiones Guardadas"), dirSesionsGuardades);
    form->addRow(label(page, "lblValitMaxim", "Validez máxima (días)"), txtValitMaxim);
    form->addRow(label(page, "lblMinimGuardar", "Mínimo para guardar (min.)"), txtMinimGuardar);
    form->addRow(label(page, "lblDescontarImpresio", "Minutos por página"), txtDescontarImpresio);
    form->addRow(label(page, "lblDescontarCD", "Minutos por CD"), txtDescontarGrabacio);
    form->addRow(label(page, "lblUnitatXarxa", "Unidad de red"), txtUnitat);
    // Full width: in some languages the caption is longer than the field column.
    form->addRow(CkMostrarGuardarSesion);
    // No key names this group's title: it keeps its caption in every language.
    auto *coin = new QGroupBox(QStringLiteral("Configuración del Monedero"), page);
    coin->setObjectName(QStringLiteral("GbMonedero"));
    auto *coinForm = new QFormLayout(coin);
    coinForm->setVerticalSpacing(5);
    lblDuracio = label(coin, "lblDuracio", "Minutos por €");
    coinForm->addRow(lblDuracio, txtDuracio);
    coinForm->addRow(label(coin, "lblPortCom", "Puerto"), cmbCOM);
    form->addRow(coin);

    for (QLineEdit *decimal : {txtMinimGuardar, txtDescontarImpresio, txtValitMaxim, txtDuracio}) {
        installDecimalFilter(decimal);
    }
    onLeave(mskConfirmaPSW, [this] {
        mskConfirmaPSWExit();
    });
    onEnter(dirRuta, [this] {
        dirRutaEnter();
    });
    onLeave(dirRuta, [this] {
        dirRutaExit();
    });
    onLeave(txtDuracio, [this] {
        txtDuracioExit();
    });
    return page;
}

QWidget *TfrmConfiguracio::buildPage1()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabExp2"));
    auto *form = new QFormLayout(page);
    form->setVerticalSpacing(5);
    ckMostraLblImpresio = checkBox(page, "ckMostraLblImpresio", "Mostrar precio por página");
    ckMostraLblCD = checkBox(page, "ckMostraLblCD", "Mostrar precio por CD");
    txtMoneda = lineEdit(page, "txtMoneda");
    txtConverion = lineEdit(page, "txtConverion");
    installDecimalFilter(txtConverion);
    ckReinicia = checkBox(page, "ckReinicia", "Reiniciar el ordenador a las");
    calReinicia = timeEdit(page, QStringLiteral("calReinicia"), "HH:mm");
    ckReinicia1 = checkBox(page, "ckReinicia1", "Reiniciar el ordenador a las");
    calReinicia1 = timeEdit(page, QStringLiteral("calReinicia1"), "HH:mm");
    FitFondo = lineEdit(page, "FitFondo");
    FitLogo = lineEdit(page, "FitLogo");
    BtnOpcionsInternet = new QPushButton(QStringLiteral("Opciones de Internet"), page);
    BtnOpcionsInternet->setObjectName(QStringLiteral("BtnOpcionsInternet"));
    ckDeepBurner = checkBox(page, "ckDeepBurner", "Utilizar el SW de grabación DeepBurner");
    MemAvis = new QPlainTextEdit(page);
    MemAvis->setObjectName(QStringLiteral("MemAvis"));
    MemAvis->setReadOnly(true);
    MemAvis->setFixedHeight(64);
    ckPresentacioPW = checkBox(page, "ckPresentacioPW", "Presentación PowerPoint");

    form->addRow(ckMostraLblImpresio);
    form->addRow(ckMostraLblCD);
    form->addRow(label(page, "lblMoneda", "Moneda"), txtMoneda);
    form->addRow(label(page, "lblConversion", "Conversión"), txtConverion);
    for (auto [box, time] : {std::pair{ckReinicia, calReinicia}, std::pair{ckReinicia1, calReinicia1}}) {
        auto *restart = new QHBoxLayout;
        restart->addWidget(box);
        restart->addWidget(time);
        restart->addStretch(1);
        form->addRow(restart);
    }
    // A picture field with a button that picks the file.
    auto pictureRow = [&](const char *labelName, const char *caption, QLineEdit *field, const char *buttonName,
                          std::function<void()> left) {
        auto *row = new QHBoxLayout;
        row->addWidget(field, 1);
        auto *browse = new QToolButton(page);
        browse->setObjectName(QLatin1String(buttonName));
        browse->setText(QStringLiteral("..."));
        row->addWidget(browse);
        form->addRow(label(page, labelName, caption), row);
        onLeave(field, left);
        connect(browse, &QToolButton::clicked, this, [this, field, left] {
            const QString chosen = QFileDialog::getOpenFileName(this, QString(), QFileInfo(field->text()).path(),
                QStringLiteral("*.bmp *.jpg *.jpeg *.png *.gif"), nullptr, QFileDialog::DontUseNativeDialog);
            if (!chosen.isEmpty()) {
                field->setText(chosen);
                left();
            }
        });
    };
    pictureRow("lblFons", "Imagen de fondo", FitFondo, "btnFitFondo", [this] {
        FitFondoExit();
    });
    pictureRow("lblRutaLogotipo", "Logotipo", FitLogo, "btnFitLogo", [this] {
        FitLogoExit();
    });
    auto *internet = new QHBoxLayout;
    internet->addWidget(BtnOpcionsInternet);
    internet->addStretch(1);
    form->addRow(internet);
    form->addRow(ckDeepBurner);
    form->addRow(MemAvis);
    form->addRow(ckPresentacioPW);
    connect(ckDeepBurner, &QCheckBox::toggled, MemAvis, &QWidget::setEnabled);
    connect(BtnOpcionsInternet, &QPushButton::clicked, this, &TfrmConfiguracio::BtnOpcionsInternetClick);
    return page;
}

QWidget *TfrmConfiguracio::buildReportPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet5"));
    auto *form = new QFormLayout(page);
    txtDireccionRemitente = lineEdit(page, "txtDireccionRemitente");
    txtDireccionDestinatario = lineEdit(page, "txtDireccionDestinatario");
    txtAsumpte = lineEdit(page, "txtAsumpte");
    form->addRow(label(page, "lblDireccio", "Dirección de Correo del Remitente"), txtDireccionRemitente);
    form->addRow(label(page, "lblusuari", "Dirección de Correo del Destinatario"), txtDireccionDestinatario);
    form->addRow(label(page, "lblAsumpte", "Asunto"), txtAsumpte);
    for (int n = 1; n <= 4; ++n) {
        auto *copy = lineEdit(page, "");
        copy->setObjectName(QStringLiteral("txtcopia%1").arg(n));
        txtcopia.append(copy);
        auto *l = new QLabel(QStringLiteral("Copia %1").arg(n), page);
        l->setObjectName(QStringLiteral("lblCopia%1").arg(n));
        form->addRow(l, copy);
    }
    txtDataUltimEnviament = lineEdit(page, "txtDataUltimEnviament");
    txtDataUltimEnviament->setReadOnly(true);
    txtDataSeguentEnviament = lineEdit(page, "txtDataSeguentEnviament");
    txtDataSeguentEnviament->setReadOnly(true);
    cbEnviament = new QComboBox(page);
    cbEnviament->setObjectName(QStringLiteral("cbEnviament"));
    form->addRow(label(page, "lbldataUltimEnviament", "Fecha del ultimo Envio"), txtDataUltimEnviament);
    form->addRow(label(page, "lblSeguentenviament", "Fecha del siguiente Envio"), txtDataSeguentEnviament);
    form->addRow(label(page, "lblferEnviament", "Realizar el envio ..."), cbEnviament);
    // The operator's choice is what the next save writes; refilling the list on a language
    // change keeps it.
    connect(cbEnviament, &QComboBox::activated, this, [this](int index) {
        m_reportPeriodIndex = index;
    });
    return page;
}

QWidget *TfrmConfiguracio::buildFtpPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet8"));
    auto *form = new QFormLayout(page);
    ckGuardaSesionsFTP = checkBox(page, "ckGuardaSesionsFTP", "Guardar sesiones en el servidor FTP");
    ckConsultaContadors = checkBox(page, "ckConsultaContadors", "Consulta de contadores por Web");
    txtServidorFTP = lineEdit(page, "txtServidorFTP");
    txtUsuariFTP = lineEdit(page, "txtUsuariFTP");
    txtContrasenyaFTP = lineEdit(page, "txtContrasenyaFTP", true);
    txtNomEmpresa = lineEdit(page, "txtNomEmpresa");
    txtDireccioEmpresa = lineEdit(page, "txtDireccioEmpresa");
    txtPoblacioEmpresa = lineEdit(page, "txtPoblacioEmpresa");
    txtTelefonEmpresa = lineEdit(page, "txtTelefonEmpresa");
    txtNIFEmpresa = lineEdit(page, "txtNIFEmpresa");
    txtNIFLletra = lineEdit(page, "txtNIFLletra");
    installTaxNumberFilters(txtNIFEmpresa, txtNIFLletra);

    form->addRow(QString(), ckGuardaSesionsFTP);
    form->addRow(QString(), ckConsultaContadors);
    form->addRow(label(page, "lblServidorFTP", "Servidor FTP"), txtServidorFTP);
    form->addRow(label(page, "lblUsuariFTP", "Usuario FTP"), txtUsuariFTP);
    form->addRow(label(page, "lblContrasenyaFTP", "Contraseña FTP"), txtContrasenyaFTP);
    form->addRow(label(page, "lblNomEmpresa", "Empresa"), txtNomEmpresa);
    form->addRow(label(page, "lblDireccioEmpresa", "Dirección"), txtDireccioEmpresa);
    form->addRow(label(page, "lblPoblacioEmpresa", "Población"), txtPoblacioEmpresa);
    form->addRow(label(page, "lblTelefonEmpresa", "Teléfono"), txtTelefonEmpresa);
    auto *nif = new QHBoxLayout;
    nif->addWidget(txtNIFEmpresa, 1);
    nif->addWidget(txtNIFLletra);
    txtNIFLletra->setMaximumWidth(40);
    form->addRow(label(page, "lblNIFEmpresa", "NIF"), nif);

    // Leaving any of the account fields saves every setting at once.
    for (QLineEdit *account : {txtServidorFTP, txtUsuariFTP, txtContrasenyaFTP}) {
        onLeave(account, [this] {
            txtFtpExit();
        });
    }
    return page;
}

QWidget *TfrmConfiguracio::buildBonusPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet13"));
    auto *layout = new QVBoxLayout(page);

    // Each switch heads its own table. No key names the switches' captions: they keep them in
    // every language, under the group titles that are translated.
    auto *hours = new QGroupBox(page);
    hours->setObjectName(QStringLiteral("GbBonificacioHora"));
    auto *hoursGrid = new QGridLayout(hours);
    rbBonificacioHoras = checkBox(hours, "rbBonificacioHoras", "Bonificación en % entre Horas");
    hoursGrid->addWidget(rbBonificacioHoras, 0, 0, 1, 6);
    auto *coins = new QGroupBox(page);
    coins->setObjectName(QStringLiteral("GbBonificacioMoneda"));
    auto *coinsGrid = new QGridLayout(coins);
    rbBonificacioMonedes = checkBox(coins, "rbBonificacioMonedes", "Bonificación en % por Monedas");
    coinsGrid->addWidget(rbBonificacioMonedes, 0, 0, 1, 6);

    for (int n = 1; n <= 4; ++n) {
        auto *start = timeEdit(hours, keys::datHoraInici(n), "HH:mm:ss");
        auto *end = timeEdit(hours, keys::datHoraFi(n), "HH:mm:ss");
        auto *bonus = spin(hours, keys::rxBonHora(n), 1);
        datHoraInici.append(start);
        datHoraFi.append(end);
        rxBonHora.append(bonus);
        auto *l1 = new QLabel(QStringLiteral("Hora inicio %1").arg(n), hours);
        l1->setObjectName(QStringLiteral("lblHoraInici%1").arg(n));
        auto *l2 = new QLabel(QStringLiteral("Hora final %1").arg(n), hours);
        l2->setObjectName(QStringLiteral("lblHoraFinal%1").arg(n));
        auto *l3 = new QLabel(QStringLiteral("% Bonificación %1").arg(n), hours);
        l3->setObjectName(QStringLiteral("lblBonHora%1").arg(n));
        hoursGrid->addWidget(l1, n, 0);
        hoursGrid->addWidget(start, n, 1);
        hoursGrid->addWidget(l2, n, 2);
        hoursGrid->addWidget(end, n, 3);
        hoursGrid->addWidget(l3, n, 4);
        hoursGrid->addWidget(bonus, n, 5);

        auto *low = spin(coins, keys::rxMonInici(n), 1);
        auto *high = spin(coins, keys::rxMonFi(n), 1);
        auto *coinBonus = spin(coins, keys::rxBonMon(n), 1);
        rxMonInici.append(low);
        rxMonFi.append(high);
        rxBonMon.append(coinBonus);
        auto *m1 = new QLabel(QStringLiteral("Importe desde %1").arg(n), coins);
        m1->setObjectName(QStringLiteral("lblMonedaInici%1").arg(n));
        auto *m2 = new QLabel(QStringLiteral("Importe hasta %1").arg(n), coins);
        m2->setObjectName(QStringLiteral("lblMonedaFinal%1").arg(n));
        auto *m3 = new QLabel(QStringLiteral("% Bonificación %1").arg(n), coins);
        m3->setObjectName(QStringLiteral("lblBonMon%1").arg(n));
        coinsGrid->addWidget(m1, n, 0);
        coinsGrid->addWidget(low, n, 1);
        coinsGrid->addWidget(m2, n, 2);
        coinsGrid->addWidget(high, n, 3);
        coinsGrid->addWidget(m3, n, 4);
        coinsGrid->addWidget(coinBonus, n, 5);
    }
    layout->addWidget(hours);
    layout->addWidget(coins);
    layout->addStretch();

    // The numbers show the terminal's decimal mark, as every other number of the console.
    QLocale numbers = m_terminal.regional().decimalSeparator() == QLatin1Char(',')
        ? QLocale(QLocale::Spanish, QLocale::Spain)
        : QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    for (QDoubleSpinBox *box : rxBonHora + rxMonInici + rxMonFi + rxBonMon) {
        box->setLocale(numbers);
    }
    connect(rbBonificacioHoras, &QCheckBox::clicked, this, &TfrmConfiguracio::rbBonificacioHorasClick);
    connect(rbBonificacioMonedes, &QCheckBox::clicked, this, &TfrmConfiguracio::rbBonificacioMonedesClick);
    return page;
}

QWidget *TfrmConfiguracio::buildMailPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet12"));
    auto *form = new QFormLayout(page);
    txtMailServerAddr = lineEdit(page, "txtMailServerAddr");
    txtMailUserName = lineEdit(page, "txtMailUserName");
    txtMailPassword = lineEdit(page, "txtMailPassword", true);
    txtMailRemitente = lineEdit(page, "txtMailRemitente");
    form->addRow(label(page, "lblMailServerAddr", "Servidor de correo"), txtMailServerAddr);
    form->addRow(label(page, "lblMailUserName", "Usuario"), txtMailUserName);
    form->addRow(label(page, "lblMailPassword", "Contraseña"), txtMailPassword);
    form->addRow(label(page, "lblMailRemitente", "Remitente"), txtMailRemitente);
    return page;
}

QWidget *TfrmConfiguracio::buildVersionPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet9"));
    auto *form = new QFormLayout(page);
    txtVersioActual = lineEdit(page, "txtVersioActual");
    txtVersioActual->setReadOnly(true);
    btnDescarga = new QPushButton(QStringLiteral("Actualización Manual"), page);
    btnDescarga->setObjectName(QStringLiteral("btnDescarga"));
    txtVersioActual->setMaximumWidth(120);
    form->addRow(label(page, "lblVersionActual", "Versión actual"), txtVersioActual);
    auto *update = new QHBoxLayout;
    update->addWidget(btnDescarga);
    update->addStretch(1);
    form->addRow(QString(), update);
    return page;
}

QWidget *TfrmConfiguracio::pendingPage(int index)
{
    static const char *const names[PageCount] = {"TabExp1", "TabExp2", "TabSheet1", "TabSheet2", "TabSheet3",
        "TabSheet11", "TabSheet10", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7", "TabSheet8", "TabSheet13",
        "TabSheet12", "TabSheet9"};
    auto *page = new QWidget(this);
    page->setObjectName(QLatin1String(names[index]));
    auto *layout = new QVBoxLayout(page);
    auto *note = new QLabel(page);
    note->setObjectName(QStringLiteral("lblPaginaPendent%1").arg(index));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    return page;
}

void TfrmConfiguracio::showPage(int index)
{
    if (index < 0 || index >= PageCount) {
        return;
    }
    PageControl1->setCurrentIndex(index);
}

int TfrmConfiguracio::currentPage() const
{
    return PageControl1->currentIndex();
}

void TfrmConfiguracio::ArbreMenuChanging(int item)
{
    showPage(item);
    if (QTreeWidgetItem *treeItem = ArbreMenu->topLevelItem(item)) {
        LCaption->setText(treeItem->text(0));
    }
    if (item == 14) {
        txtVersioActual->setText(m_terminal.configFtp().readString(keys::settings, keys::verpc, QStringLiteral("1")));
    }
}

QString TfrmConfiguracio::folderWithSeparator(const QString &folder) const
{
    // Exactly one separator at the end: one is added when missing and a doubled one is cut.
    QString f = folder;
    while (f.endsWith(QLatin1String("//"))) {
        f.chop(1);
    }
    if (!f.endsWith(QLatin1Char('/'))) {
        f += QLatin1Char('/');
    }
    return f;
}

QString TfrmConfiguracio::defaultBackground() const
{
    return m_terminal.platform().config.mediaFolder() + QStringLiteral("/fondos/fondo.bmp");
}

void TfrmConfiguracio::CarregaConfiguracio()
{
    const IniFile ini = m_terminal.settings();
    const IniDocument doc = ini.load();
    const Regional &regional = m_terminal.regional();
    auto text = [&](const QString &section, const QString &key, const QString &fallback) {
        return doc.value(section, key).value_or(fallback);
    };
    auto integer = [&](const QString &key, int fallback) {
        bool ok = false;
        const int v = text(keys::settings, key, QString()).trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    auto boolean = [&](const QString &key, bool fallback) {
        bool ok = false;
        const int v = text(keys::settings, key, QString()).trimmed().toInt(&ok);
        return ok ? v != 0 : fallback;
    };
    auto time = [&](const QString &key, QTime fallback) {
        const auto raw = doc.value(keys::settings, key);
        if (!raw) {
            return fallback;
        }
        const auto msecs = regional.parseTime(*raw);
        if (!msecs || *msecs >= 86'400'000) {
            return fallback;
        }
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(*msecs));
    };
    auto number = [&](const QString &key) {
        const auto raw = doc.value(keys::settings, key);
        return raw ? regional.parseFloat(*raw).value_or(0.0) : 0.0;
    };

    // 1. The counters report.
    txtDireccionDestinatario->setText(text(keys::correu, keys::DIRECCIONDESTINATARIO, {}));
    txtDireccionRemitente->setText(text(keys::correu, keys::DIRECCIONREMITENTE, {}));
    txtAsumpte->setText(text(keys::correu, keys::ASUNTO, {}));
    for (int n = 1; n <= 4; ++n) {
        txtcopia[n - 1]->setText(text(keys::correu, keys::copia(n), {}));
    }
    txtDataUltimEnviament->setText(text(keys::correu, keys::ULTIM, {}));
    txtDataSeguentEnviament->setText(text(keys::correu, keys::SEGUENT, {}));
    {
        bool ok = false;
        const int index = text(keys::correu, keys::INDEXPERIODE, QString()).trimmed().toInt(&ok);
        m_reportPeriodIndex = ok && index >= 0 && index <= 3 ? index : 0;
        if (m_reportPeriodIndex < cbEnviament->count()) {
            cbEnviament->setCurrentIndex(m_reportPeriodIndex);
        }
    }

    // 2. The customer's folders.
    m_documentsFolder = m_terminal.platform().config.documentsFolder();
    m_desktopFolder = m_terminal.platform().config.desktopFolder();

    // 3. Section "settings".
    dirRuta->setText(text(keys::settings, keys::ruta, m_terminal.path(QStringLiteral("BD"))));
    dirSesionsGuardades->setText(text(keys::settings, keys::dirsesionsguardades, {}));
    const QString port = text(keys::settings, keys::COM, QStringLiteral("COM1"));
    if (cmbCOM->findText(port) < 0) {
        cmbCOM->addItem(port);
    }
    cmbCOM->setCurrentText(port);
    txtDuracio->setText(formatDuracio(text(keys::settings, keys::dura, QStringLiteral("0"))));
    m_storedPassword = text(keys::settings, keys::password, {});
    ePassword->clear();
    mskConfirmaPSW->clear();
    ckEsborraPassword->setChecked(false);
    txtValitMaxim->setText(text(keys::settings, keys::dies, QStringLiteral("0")));
    txtMinimGuardar->setText(text(keys::settings, keys::tempsminim, QStringLiteral("0")));
    txtDescontarImpresio->setText(text(keys::settings, keys::restaimpresio, QStringLiteral("0")));
    txtDescontarGrabacio->setText(text(keys::settings, keys::restagrabacio, QStringLiteral("0")));
    txtUnitat->setText(text(keys::settings, keys::RutaXarxa, {}));
    txtMoneda->setText(text(keys::settings, keys::Moneda, QStringLiteral("€")));
    txtConverion->setText(text(keys::settings, keys::Conversion, QStringLiteral("1")));
    CkMostrarGuardarSesion->setChecked(boolean(keys::guardasesio, true));
    ckMostraLblImpresio->setChecked(boolean(keys::mostraLblImp, true));
    ckMostraLblCD->setChecked(boolean(keys::mostraLblCd, true));
    const QTime now = m_terminal.platform().clock->now().time();
    ckReinicia->setChecked(boolean(keys::Reinicia, false));
    calReinicia->setTime(time(keys::HoraReinici, now));
    ckReinicia1->setChecked(boolean(keys::Reinicia1, false));
    calReinicia1->setTime(time(keys::HoraReinici1, now));
    FitLogo->setText(text(keys::settings, keys::FitLogo, {}));
    FitFondo->setText(text(keys::settings, keys::FitFondo, {}));
    if (FitFondo->text().isEmpty()) {
        FitFondo->setText(defaultBackground());
    }
    ckDeepBurner->setChecked(integer(keys::ckDeepBurner, 0) != 0);
    ckPresentacioPW->setChecked(integer(keys::ckPresentacioPW, 0) != 0);
    txtMailServerAddr->setText(text(keys::settings, keys::txtMailServerAddr, {}));
    txtMailUserName->setText(text(keys::settings, keys::txtMailUserName, {}));
    txtMailPassword->setText(text(keys::settings, keys::txtMailPassword, {}));
    txtMailRemitente->setText(text(keys::settings, keys::txtMailRemitente, {}));
    txtNomEmpresa->setText(text(keys::settings, keys::nomEmpresa, {}));
    txtDireccioEmpresa->setText(text(keys::settings, keys::direccioEmpresa, {}));
    txtPoblacioEmpresa->setText(text(keys::settings, keys::poblacioEmpresa, {}));
    txtTelefonEmpresa->setText(text(keys::settings, keys::telefonEmpresa, {}));
    txtNIFEmpresa->setText(text(keys::settings, keys::nifEmpresa, {}));
    txtNIFLletra->setText(text(keys::settings, keys::nifLletra, {}));
    ckConsultaContadors->setChecked(boolean(keys::ckConsultaContadors, false));
    ckGuardaSesionsFTP->setChecked(boolean(keys::ckGuardaSesionsFTP, false));
    txtServidorFTP->setText(text(keys::settings, keys::txtServidorFTP, {}));
    txtUsuariFTP->setText(text(keys::settings, keys::txtUsuariFTP, {}));
    txtContrasenyaFTP->setText(text(keys::settings, keys::txtContrasenyaFTP, {}));
    rbBonificacioHoras->setChecked(integer(keys::rbBonificacioHoras, 0) != 0);
    rbBonificacioMonedes->setChecked(integer(keys::rbBonificacioMonedes, 0) != 0);
    for (int n = 1; n <= 4; ++n) {
        datHoraInici[n - 1]->setTime(time(keys::datHoraInici(n), QTime(0, 0)));
        datHoraFi[n - 1]->setTime(time(keys::datHoraFi(n), QTime(0, 0)));
        rxBonHora[n - 1]->setValue(number(keys::rxBonHora(n)));
        rxMonInici[n - 1]->setValue(number(keys::rxMonInici(n)));
        rxMonFi[n - 1]->setValue(number(keys::rxMonFi(n)));
        rxBonMon[n - 1]->setValue(number(keys::rxBonMon(n)));
    }

    // 4. Both folder fields end in exactly one separator.
    dirRuta->setText(folderWithSeparator(dirRuta->text()));
    if (!dirSesionsGuardades->text().isEmpty()) {
        dirSesionsGuardades->setText(folderWithSeparator(dirSesionsGuardades->text()));
    }

    // 5. A missing database folder is reported.
    if (!QFileInfo(dirRuta->text()).isDir()) {
        m_terminal.asistent().show(MessageKind::Error, message(QStringLiteral("c_2")));
    }

    // 6.-8. The bonus tables, the happy-hour picture and the DeepBurner notice follow the switches.
    updateBonusTables();
    updateHappyHourPicture();
    MemAvis->setEnabled(ckDeepBurner->isChecked());
}

Status TfrmConfiguracio::GuardaConfiguracio()
{
    IniFile ini = m_terminal.settings();
    const Regional &regional = m_terminal.regional();
    auto put = [&](const QString &key, const QString &value) {
        ini.writeString(keys::settings, key, value);
    };
    auto putBool = [&](const QString &key, const QCheckBox *box) {
        ini.writeBool(keys::settings, key, box->isChecked());
    };
    auto putFlag = [&](const QString &key, const QCheckBox *box) {
        ini.writeInteger(keys::settings, key, box->isChecked() ? 1 : 0);
    };

    if (dirRuta->text() != m_rememberedRuta) {
        put(keys::ruta, dirRuta->text());
    }
    put(keys::dirsesionsguardades, dirSesionsGuardades->text());
    put(keys::COM, cmbCOM->currentText());
    put(keys::dura, txtDuracio->text());

    // The password is stored as a salted hash; empty fields leave it as it is. Blanks alone are
    // no password (the service code opens the console without asking), so they are stored as none.
    QString password = m_storedPassword;
    if (ckEsborraPassword->isChecked()) {
        password.clear();
    } else if (!mskConfirmaPSW->text().isEmpty() || !ePassword->text().isEmpty()) {
        password =
            mskConfirmaPSW->text().trimmed().isEmpty() ? QString() : crypto::hashPassword(mskConfirmaPSW->text());
    } else if (password.trimmed().isEmpty()) {
        password.clear();
    } else if (!crypto::isPasswordHash(password)) {
        password = crypto::hashPassword(password);
    }
    put(keys::password, password);
    m_storedPassword = password;

    put(keys::dies, txtValitMaxim->text());
    put(keys::tempsminim, txtMinimGuardar->text());
    put(keys::restaimpresio, txtDescontarImpresio->text());
    put(keys::restagrabacio, txtDescontarGrabacio->text());
    put(keys::RutaXarxa, txtUnitat->text());
    put(keys::Moneda, txtMoneda->text());
    put(keys::Conversion, txtConverion->text());
    putBool(keys::guardasesio, CkMostrarGuardarSesion);
    putBool(keys::mostraLblImp, ckMostraLblImpresio);
    putBool(keys::mostraLblCd, ckMostraLblCD);
    putBool(keys::Reinicia, ckReinicia);
    putBool(keys::Reinicia1, ckReinicia1);
    ini.writeTime(keys::settings, keys::HoraReinici, calReinicia->time().msecsSinceStartOfDay());
    ini.writeTime(keys::settings, keys::HoraReinici1, calReinicia1->time().msecsSinceStartOfDay());
    put(keys::FitLogo, FitLogo->text());
    put(keys::FitFondo, FitFondo->text());

    ini.writeString(keys::correu, keys::DIRECCIONDESTINATARIO, txtDireccionDestinatario->text());
    ini.writeString(keys::correu, keys::DIRECCIONREMITENTE, txtDireccionRemitente->text());
    ini.writeString(keys::correu, keys::ASUNTO, txtAsumpte->text());
    for (int n = 1; n <= 4; ++n) {
        ini.writeString(keys::correu, keys::copia(n), txtcopia[n - 1]->text());
    }
    ini.writeString(keys::correu, keys::ULTIM, txtDataUltimEnviament->text());
    ini.writeString(keys::correu, keys::SEGUENT, txtDataSeguentEnviament->text());
    ini.writeInteger(keys::correu, keys::INDEXPERIODE, m_reportPeriodIndex);

    put(keys::txtMailServerAddr, txtMailServerAddr->text());
    put(keys::txtMailUserName, txtMailUserName->text());
    put(keys::txtMailPassword, txtMailPassword->text());
    put(keys::txtMailRemitente, txtMailRemitente->text());
    put(keys::nomEmpresa, txtNomEmpresa->text());
    put(keys::direccioEmpresa, txtDireccioEmpresa->text());
    put(keys::poblacioEmpresa, txtPoblacioEmpresa->text());
    put(keys::telefonEmpresa, txtTelefonEmpresa->text());
    put(keys::nifEmpresa, txtNIFEmpresa->text());
    put(keys::nifLletra, txtNIFLletra->text());
    putBool(keys::ckConsultaContadors, ckConsultaContadors);
    putBool(keys::ckGuardaSesionsFTP, ckGuardaSesionsFTP);
    put(keys::txtUsuariFTP, txtUsuariFTP->text());
    put(keys::txtServidorFTP, txtServidorFTP->text());
    put(keys::txtContrasenyaFTP, txtContrasenyaFTP->text());

    // The new price applies at once; a field that does not parse stops the save here.
    const auto minutes = Money::parse(txtDuracio->text());
    if (!minutes) {
        qCWarning(lcConsole) << "the minutes-per-unit field does not hold a number; the bonus settings were not saved";
        m_terminal.asistent().show(MessageKind::Error, message(QStringLiteral("c_dura")));
        return Status::failure(QStringLiteral("minutes per unit is not a number"));
    }
    if (TfrmMenuPrincipal *kiosk = m_terminal.menuPrincipal()) {
        kiosk->setMinutesPerUnit(*minutes);
    }

    for (int n = 1; n <= 4; ++n) {
        ini.writeTime(keys::settings, keys::datHoraInici(n), datHoraInici[n - 1]->time().msecsSinceStartOfDay());
        ini.writeTime(keys::settings, keys::datHoraFi(n), datHoraFi[n - 1]->time().msecsSinceStartOfDay());
    }
    for (int n = 1; n <= 4; ++n) {
        ini.writeString(keys::settings, keys::rxBonHora(n), regional.formatFloat(rxBonHora[n - 1]->value()));
        ini.writeString(keys::settings, keys::rxMonInici(n), regional.formatFloat(rxMonInici[n - 1]->value()));
        ini.writeString(keys::settings, keys::rxMonFi(n), regional.formatFloat(rxMonFi[n - 1]->value()));
        ini.writeString(keys::settings, keys::rxBonMon(n), regional.formatFloat(rxBonMon[n - 1]->value()));
    }
    putFlag(keys::rbBonificacioHoras, rbBonificacioHoras);
    putFlag(keys::rbBonificacioMonedes, rbBonificacioMonedes);
    putFlag(keys::ckDeepBurner, ckDeepBurner);
    putFlag(keys::ckPresentacioPW, ckPresentacioPW);
    return {};
}

bool TfrmConfiguracio::passwordIsSet() const
{
    return !m_storedPassword.trimmed().isEmpty();
}

bool TfrmConfiguracio::checkPassword(const QString &typed) const
{
    return crypto::verifyPassword(typed, m_storedPassword);
}

bool TfrmConfiguracio::passwordFieldsDiffer() const
{
    return ePassword->text() != mskConfirmaPSW->text();
}

void TfrmConfiguracio::onEnter(QWidget *field, std::function<void()> handler)
{
    m_enterHandlers.insert(field, std::move(handler));
    field->installEventFilter(this);
}

void TfrmConfiguracio::onLeave(QWidget *field, std::function<void()> handler)
{
    m_leaveHandlers.insert(field, std::move(handler));
    field->installEventFilter(this);
}

void TfrmConfiguracio::onClick(QWidget *label, std::function<void()> handler)
{
    m_clickHandlers.insert(label, std::move(handler));
    label->installEventFilter(this);
}

bool TfrmConfiguracio::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A message box or another window taking the activation leaves the focus where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            break;
        }
        if (event->type() == QEvent::FocusIn) {
            if (const auto handler = m_enterHandlers.constFind(watched); handler != m_enterHandlers.cend()) {
                (*handler)();
            }
        } else if (const auto handler = m_leaveHandlers.constFind(watched); handler != m_leaveHandlers.cend()) {
            // After the focus has moved: a handler may show a message, which takes the focus again.
            QTimer::singleShot(0, this, *handler);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (const auto handler = m_clickHandlers.constFind(watched); handler != m_clickHandlers.cend()) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                (*handler)();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmConfiguracio::message(const QString &key) const
{
    return m_texts.value(key);
}

void TfrmConfiguracio::Localitza(const QString &code)
{
    m_texts = localise(this, formTexts(FormId::Configuracio), m_terminal.controllerFolder(), code);
    lblDuracio->setText(muntats::durationLabel(m_texts.value(QStringLiteral("lblDuracio")), txtMoneda->text()));
    QStringList periodTexts;
    for (int i = 1; i <= 4; ++i) {
        periodTexts += m_texts.value(QStringLiteral("cbenviament") + QString::number(i));
    }
    const muntats::ReportPeriods periods = muntats::reportPeriods(periodTexts, m_reportPeriodIndex);
    cbEnviament->clear();
    cbEnviament->addItems(periods.items);
    cbEnviament->setCurrentIndex(periods.current);
    // After the messages: the memo shows one of them.
    MemAvis->setPlainText(muntats::memAvis(m_texts.value(QStringLiteral("c_28"))));
    // One text for the note of every page still to come.
    for (QLabel *note : PageControl1->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lblPaginaPendent")))) {
        note->setText(m_texts.value(QStringLiteral("lblPaginaPendent")));
    }
}

void TfrmConfiguracio::FormShow()
{
    CarregaConfiguracio();
    Localitza(m_terminal.idiomaActual());
    // The tree is the only way between pages: the page control has no tab headers to hide.
    if (QTreeWidgetItem *first = ArbreMenu->topLevelItem(0)) {
        ArbreMenu->setCurrentItem(first);
    }
    ArbreMenuChanging(0);
    m_terminal.closeStartMenu();
    // The process and window watches and the link-button page arrive with their pages.
    setFocus();
}

void TfrmConfiguracio::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmConfiguracio::FormClose()
{
    GuardaConfiguracio();
    // The watches run while the console is closed only on a protected terminal.
    const bool protectedTerminal = m_terminal.settings().readBool(keys::settings, keys::proteccio, true);
    qCInfo(lcConsole) << "console closed; watches" << (protectedTerminal ? "started" : "left stopped")
                      << "(not built yet)";
}

void TfrmConfiguracio::Image2Click()
{
    // The help follows the customer's language, whatever flag the console was shown with.
    const idiomes::Language *language = idiomes::language(m_terminal.idiomaActual());
    if (!language) {
        return;
    }
    const QString page = m_terminal.path(
        QStringLiteral("ajudaconfiguracio/") + language->helpFolder.toString() + QStringLiteral("/index.htm"));
    Platform &platform = m_terminal.platform();
    platform.shell->runCommand(platform.config.browserCommand(), {page}, {}, WindowMode::Maximised);
}

void TfrmConfiguracio::imgApagaClick()
{
    if (m_restarting) {
        return;
    }
    m_restarting = true;
    // Nothing of the watchdog is held, so there are no handles to release.
    QTimer::singleShot(restartDelayMs, this, [this] {
        const Status restarted = m_terminal.platform().system->restart();
        if (!restarted) {
            qCWarning(lcConsole) << "restart failed:" << restarted.error();
        }
        m_terminal.endProgram();
    });
}

void TfrmConfiguracio::imgTancaProgramaClick()
{
    // Nothing of the watchdog is held, so there are no handles to release.
    m_terminal.endProgram();
}

void TfrmConfiguracio::BtnOpcionsInternetClick()
{
    if (m_terminal.settings().readBool(keys::settings, keys::proteccio, true)) {
        m_terminal.asistent().show(MessageKind::Information, message(QStringLiteral("c_26")));
        return;
    }
    Platform &platform = m_terminal.platform();
    platform.shell->runCommand(platform.config.internetOptionsCommand(), {}, {}, WindowMode::Maximised);
}

void TfrmConfiguracio::FitLogoExit()
{
    if (QFileInfo(FitLogo->text()).isFile()) {
        Q_EMIT logoChanged(FitLogo->text());
    }
}

void TfrmConfiguracio::FitFondoExit()
{
    const QString picture = QFileInfo(FitFondo->text()).isFile() ? FitFondo->text() : defaultBackground();
    Q_EMIT backgroundChanged(picture);
}

void TfrmConfiguracio::txtDuracioExit()
{
    txtDuracio->setText(formatDuracio(txtDuracio->text()));
}

void TfrmConfiguracio::txtFtpExit()
{
    GuardaConfiguracio();
}

QString TfrmConfiguracio::formatDuracio(const QString &text) const
{
    // One decimal, as the field displays its value; text that is no number stays for the save to refuse.
    const auto value = m_terminal.regional().parseFloat(text);
    return value ? m_terminal.regional().formatFixed(*value, 1) : text;
}

void TfrmConfiguracio::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmConfiguracio::mskConfirmaPSWExit()
{
    if (passwordFieldsDiffer()) {
        m_terminal.asistent().show(MessageKind::Error, message(QStringLiteral("c_10")));
    }
}

void TfrmConfiguracio::btnProtegerClick()
{
    m_proteccio->switchTo(true, *this, message(QStringLiteral("c_10")));
}

void TfrmConfiguracio::btnDesprotegerClick()
{
    m_proteccio->switchTo(false, *this, message(QStringLiteral("c_11")));
}

void TfrmConfiguracio::dirRutaEnter()
{
    m_rememberedRuta = dirRuta->text();
}

void TfrmConfiguracio::dirRutaExit()
{
    if (dirRuta->text() == m_rememberedRuta) {
        return;
    }
    m_terminal.settings().writeString(keys::settings, keys::ruta, dirRuta->text());
    m_rememberedRuta = dirRuta->text();
    m_terminal.asistent().show(MessageKind::Information, message(QStringLiteral("c_12")));
}

void TfrmConfiguracio::rbBonificacioHorasClick()
{
    if (rbBonificacioHoras->isChecked()) {
        rbBonificacioMonedes->setChecked(false);
    }
    updateBonusTables();
    updateHappyHourPicture();
}

void TfrmConfiguracio::rbBonificacioMonedesClick()
{
    if (rbBonificacioMonedes->isChecked()) {
        rbBonificacioHoras->setChecked(false);
    }
    updateBonusTables();
    updateHappyHourPicture();
}

void TfrmConfiguracio::updateBonusTables()
{
    for (int i = 0; i < 4; ++i) {
        datHoraInici[i]->setEnabled(rbBonificacioHoras->isChecked());
        datHoraFi[i]->setEnabled(rbBonificacioHoras->isChecked());
        rxBonHora[i]->setEnabled(rbBonificacioHoras->isChecked());
        rxMonInici[i]->setEnabled(rbBonificacioMonedes->isChecked());
        rxMonFi[i]->setEnabled(rbBonificacioMonedes->isChecked());
        rxBonMon[i]->setEnabled(rbBonificacioMonedes->isChecked());
    }
}

void TfrmConfiguracio::updateHappyHourPicture()
{
    if (TfrmMenuPrincipal *kiosk = m_terminal.menuPrincipal()) {
        kiosk->showHappyHour(rbBonificacioHoras->isChecked() || rbBonificacioMonedes->isChecked());
    }
}

BonusSettings TfrmConfiguracio::bonusSettings() const
{
    BonusSettings bonus;
    auto money = [](const QDoubleSpinBox *box) {
        return Money::parse(QString::number(box->value(), 'f', box->decimals())).value_or(Money());
    };
    bonus.timeMode = rbBonificacioHoras->isChecked();
    bonus.amountMode = rbBonificacioMonedes->isChecked();
    for (int i = 0; i < 4; ++i) {
        bonus.timeBands[i].startMsecs = datHoraInici[i]->time().msecsSinceStartOfDay();
        bonus.timeBands[i].endMsecs = datHoraFi[i]->time().msecsSinceStartOfDay();
        bonus.timeBands[i].percent = money(rxBonHora[i]);
        bonus.amountBands[i].low = money(rxMonInici[i]);
        bonus.amountBands[i].high = money(rxMonFi[i]);
        bonus.amountBands[i].percent = money(rxBonMon[i]);
    }
    return bonus;
}

} // namespace tavolin
