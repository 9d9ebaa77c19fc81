/*
 * Builds the kiosk's full-screen background window: a frameless, dark-filled top-level window kept
 * below the other windows, holding a background picture, a logo, five group buttons, four link
 * buttons, three price labels, five line labels, five language flags and a row of quick-access
 * buttons. The constructor makes the fixed controls. FormCreate opens data.mdb from the configured
 * folder, reads the display settings and pictures, and fits the window to the primary screen. Each
 * show then relocalises the prices, reloads the group captions and rebuilds the quick-access
 * buttons from the database. place() lays everything out from the menudefons placements on every
 * resize, a group click fills the link buttons and keeps their addresses in m_links for linkClick,
 * and a flag click changes language and redoes the texts.
 */
#include "menus/MenuDeFons.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "app/WindowPolicy.h"
#include "common/SettingsKeys.h"
#include "kiosk/Asistent.h"
#include "menus/CanviIdioma.h"
#include "menus/FormTextsCatalogue.h"
#include "menus/Idiomes.h"
#include "menus/Localiser.h"
#include "menus/MenuLauncher.h"
#include "menus/MenuLayout.h"
#include "menus/TextosMuntats.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcMenudeFons, "tavolin.menus.background")

namespace tavolin {

namespace {

// These object names matter because place() finds each control by name through findChild; entry g
// names the button of group g + 1.
constexpr std::array<const char *, TfrmMenudeFons::GroupCount> GroupButtonNames = {
    "btnPortals", "btnSports", "btnDIARIOS", "btnChats", "btnJocs"};
// In the order of the five language codes: esp, ale, ang, fra, por.
constexpr std::array<const char *, 5> FlagNames = {
    "imgEspanya", "imgAlemania", "imgAnglaterra", "imgFranca", "imgPortugal"};

// The group and link buttons: light glass on the dark background, the group ones larger.
const char *const GroupStyle = "QPushButton { color: white; border-radius: 6px;"
                               " border: 1px solid rgba(255, 255, 255, 150);"
                               " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3f7fd0,"
                               " stop:0.5 #1f5fae, stop:1 #174a8a); padding: 4px 6px; margin: 0 2px; }"
                               "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                               " stop:0 #5a97e4, stop:1 #2062b4); }"
                               "QPushButton:pressed { background: #123e76; }"
                               "QPushButton:disabled { color: rgba(255, 255, 255, 110);"
                               " background: rgba(30, 60, 100, 150); border-color: rgba(255, 255, 255, 60); }";
const char *const LinkStyle = "QPushButton { color: #0c2c57; border-radius: 5px;"
                              " border: 1px solid #9fc2ea; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                              " stop:0 #ffffff, stop:1 #d7e6f8); padding: 3px 6px; margin: 0 2px; }"
                              "QPushButton:hover { background: #ffffff; border-color: #ffffff; }"
                              "QPushButton:pressed { background: #bcd3f0; }"
                              "QPushButton:disabled { color: #7d8fa6; background: rgba(215, 230, 248, 150); }";
// Prices and lines stand on a light panel, so their own colours read on any background.
const char *const PanelStyle = "background: rgba(255, 255, 255, 215); border-radius: 6px; padding: 2px 8px;";

// The colour and font are appended after PanelStyle, so all panel labels share one panel look and
// differ only in colour and weight.
QLabel *panelLabel(QWidget *parent, const QString &name, const QString &colour, bool boldItalic)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QString style = QLatin1String(PanelStyle) + QStringLiteral(" color: ") + colour + QLatin1Char(';');
    style += boldItalic ? QStringLiteral(" font: bold italic 12pt 'DejaVu Sans';")
                        : QStringLiteral(" font: 10pt 'DejaVu Sans';");
    label->setStyleSheet(style);
    return label;
}

// The captions come from the operator: a long one is set smaller, down to `smallest` points,
// before it would be cut.
void fitCaption(QPushButton *button, int largest, int smallest)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Tries each point size from largest down and keeps the first whose size hint fits the
    // button's current width; for 11 to 8 it tries 11, 10, 9 and 8, and if none fits, the button
    // stays at the smallest. The result depends on the width place() has already given the button.
    for (int size = largest; size >= smallest; --size) {
        font.setPointSize(size);
        button->setFont(font);
        if (button->sizeHint().width() <= button->width()) {
            return;
        }
    }
}

// A picture scaled to cover `size`, cut to it around its middle.
QPixmap covering(const QPixmap &picture, QSize size)
{
    // A null pixmap is returned here, which clears the label it is set on.
    if (picture.isNull() || size.isEmpty()) {
        return {};
    }
    const QPixmap scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // An 800x600 picture covering 1920x1080 is scaled by the larger factor, 2.4, to 1920x1440, and
    // then the middle 1920x1080 is cut from (0, 180).
    return scaled.copy(
        (scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

// With no parent and WindowStaysOnBottomHint, it is its own window and stays behind the programs
// started from it.
TfrmMenudeFons::TfrmMenudeFons(Terminal &terminal)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    , m_terminal(terminal)
{
    setObjectName(QStringLiteral("frmMenudeFons"));
    setWindowTitle(QStringLiteral("Tavolin"));
    setAutoFillBackground(true);
    // The palette colour shows wherever no background picture is painted; setAutoFillBackground is
    // what makes the window paint it.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x07, 0x1a, 0x45));
    setPalette(dark);

    imgFons = new QLabel(this);
    imgFons->setObjectName(QStringLiteral("imgFons"));
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignCenter);

    // Group g + 1 is captured by value, so each button reports its own number to groupClick.
    for (int g = 0; g < GroupCount; ++g) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(GroupButtonNames[g]));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(38);
        button->setStyleSheet(QLatin1String(GroupStyle));
        button->setIcon(QIcon(QStringLiteral(":/art/grup") + QString::number(g + 1) + QStringLiteral(".png")));
        button->setIconSize(QSize(24, 24));
        connect(button, &QPushButton::clicked, this, [this, g] {
            groupClick(g + 1);
        });
        groupButtons[g] = button;
    }
    for (int n = 0; n < LinksPerGroup; ++n) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("btnSub") + QString::number(n + 1));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedHeight(30);
        button->setStyleSheet(QLatin1String(LinkStyle));
        button->setIcon(QIcon(QStringLiteral(":/art/link.png")));
        button->setIconSize(QSize(16, 16));
        // Link buttons stay hidden until a group click gives them rows.
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, n] {
            linkClick(n + 1);
        });
        btnSub[n] = button;
    }

    lblPreuPerHora = panelLabel(this, QStringLiteral("lblPreuPerHora"), QStringLiteral("#0c2c57"), true);
    lblPreuPerCD = panelLabel(this, QStringLiteral("lblPreuPerCD"), QStringLiteral("#0c2c57"), true);
    lblPreuPerImpresio = panelLabel(this, QStringLiteral("lblPreuPerImpresio"), QStringLiteral("#0c2c57"), true);
    // The first line label is red and the others black; localisePrices fills them and hides those
    // left empty.
    for (int i = 0; i < 5; ++i) {
        lblLinia[i] = panelLabel(this, QStringLiteral("lblLinia") + QString::number(i + 1),
            i == 0 ? QStringLiteral("#c00000") : QStringLiteral("black"), false);
    }

    // Reads five entries in the order FlagNames assumes, so the language list must hold at least
    // five.
    const std::span<const idiomes::Language> languages = idiomes::languages();
    for (int f = 0; f < 5; ++f) {
        const idiomes::Language &language = languages[f];
        auto *flag = new QToolButton(this);
        flag->setObjectName(QLatin1String(FlagNames[f]));
        flag->setFocusPolicy(Qt::NoFocus);
        flag->setAutoRaise(true);
        flag->setIcon(QIcon(QStringLiteral(":/art/flag_") + language.code.toString() + QStringLiteral("_48.png")));
        flag->setIconSize(QSize(48, 32));
        flag->setFixedSize(56, 40);
        flag->setToolTip(language.flagHint.toString());
        flag->setCursor(Qt::PointingHandCursor);
        // The code is copied into the lambda, so each flag passes its own language to flagClick.
        const QString code = language.code.toString();
        connect(flag, &QToolButton::clicked, this, [this, code] {
            flagClick(code);
        });
        flags[f] = flag;
    }
    // Group and link buttons start disabled and stay so until setLinksEnabled(true).
    setLinksEnabled(false);
}

TfrmMenudeFons::~TfrmMenudeFons() = default;

QString TfrmMenudeFons::defaultBackground() const
{
    return m_terminal.platform().config.mediaFolder() + QStringLiteral("/fondos/fondo.bmp");
}

void TfrmMenudeFons::FormCreate()
{
    // The database-failure message is read from the language texts before the open is tried, so it
    // can be shown if the open fails; localisePrices later replaces it with the form text when
    // there is one.
    const LanguageTexts language = LanguageTexts::forLanguage(m_terminal.controllerFolder(), m_terminal.idiomaActual());
    m_messages.insert(
        QStringLiteral("ma_2"), language.text(QStringLiteral("MsgBox_MenuAplicacions"), QStringLiteral("ma_2")));

    const IniFile settings = m_terminal.settings();
    // Defaults to the terminal's BD path; the slash is added so "C:/x/BD" becomes
    // "C:/x/BD/data.mdb".
    QString folder = settings.readString(keys::settings, keys::ruta, m_terminal.path(QStringLiteral("BD")));
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    // Closing first lets a second FormCreate reopen the database from the current folder.
    m_db.close();
    const Status opened = m_db.open(folder + QStringLiteral("data.mdb"));
    // On failure the form still comes up: each reader checks m_db.isOpen(), so every group button
    // is hidden and no quick-access buttons are made.
    if (!opened) {
        qCWarning(lcMenudeFons).noquote() << "menu database not opened:" << opened.error();
        Asistent &asistent = m_terminal.asistent();
        asistent.setTitle(QStringLiteral("Tavolin"));
        asistent.show(MessageKind::Error, message(QStringLiteral("ma_2")));
    }

    // Each label shows only when its setting reads 1, which is also the default; a 0 hides it.
    lblPreuPerImpresio->setVisible(settings.readInteger(keys::settings, keys::mostraLblImp, 1) == 1);
    lblPreuPerCD->setVisible(settings.readInteger(keys::settings, keys::mostraLblCd, 1) == 1);

    // The delivered logo stands in until the operator names one (an empty name shows none).
    const QString logo = settings.readString(keys::settings, keys::FitLogo,
        m_terminal.platform().config.mediaFolder() + QStringLiteral("/fondos/logotipo.png"));
    // A logo name that is not a file leaves the logo label empty.
    if (QFileInfo(logo).isFile()) {
        setLogo(logo);
    }
    // setBackground itself falls back to the default picture when this file is missing.
    const QString background = settings.readString(keys::settings, keys::FitFondo, defaultBackground());
    setBackground(background);

    // Without a primary screen the window keeps its current size.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        setGeometry(screen->geometry());
    }
    // Lays the controls out at once rather than waiting for a resize event.
    place();
}

void TfrmMenudeFons::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The base handler runs first, then the content is refreshed on every show, not only the
    // first.
    FormShow();
    // The window system may be absent, and its answer is deliberately ignored.
    if (WindowSystem *windows = m_terminal.platform().windows.get()) {
        // Only a hint to the panel; the kiosk has none.
        std::ignore = windows->hideFromTaskbar(winId());
    }
}

void TfrmMenudeFons::FormShow()
{
    localisePrices();
    loadGroupTexts();
    buildQuickAccess();
}

void TfrmMenudeFons::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every size change moves all controls to their places against the new size.
    place();
}

void TfrmMenudeFons::closeEvent(QCloseEvent *event)
{
    // The lock-down hides it; nothing else takes it away.
    refuseCloseUnlessEnding(event, m_terminal);
}

void TfrmMenudeFons::localisePrices()
{
    const LocalisedTexts texts =
        localise(this, formTexts(FormId::MenudeFons), m_terminal.controllerFolder(), m_terminal.idiomaActual());
    // The form text replaces the message when it has one; otherwise the value read in FormCreate
    // stays.
    m_messages.insert(QStringLiteral("ma_2"), texts.value(QStringLiteral("ma_2"), message(QStringLiteral("ma_2"))));
    QString minutesPerUnit;
    QString currency;
    QString perCd;
    QString perPage;
    // Console values come first; without a console the settings file is read, with "0" prices and
    // "€" as defaults.
    if (const ConsoleSettings *console = m_terminal.console()) {
        minutesPerUnit = console->minutesPerUnitText();
        currency = console->currency();
        perCd = console->pricePerCd();
        perPage = console->pricePerPrintedPage();
    } else {
        const IniFile settings = m_terminal.settings();
        minutesPerUnit = settings.readString(keys::settings, keys::dura, QStringLiteral("0"));
        currency = settings.readString(keys::settings, keys::Moneda, QStringLiteral("€"));
        perCd = settings.readString(keys::settings, keys::restagrabacio, QStringLiteral("0"));
        perPage = settings.readString(keys::settings, keys::restaimpresio, QStringLiteral("0"));
    }
    const Regional &regional = m_terminal.regional();
    lblPreuPerHora->setText(
        muntats::pricePerHour(texts.value(QStringLiteral("lblPreuPerHora")), minutesPerUnit, currency, regional));
    lblPreuPerCD->setText(
        muntats::pricePerCd(texts.value(QStringLiteral("lblPreuPerCD")), perCd, minutesPerUnit, currency, regional));
    lblPreuPerImpresio->setText(muntats::pricePerPage(
        texts.value(QStringLiteral("lblPreuPerImpresio")), perPage, minutesPerUnit, currency, regional));
    // Labels are sized to their new text because place() keeps a control's own size when its
    // placement gives none.
    for (QLabel *label : {lblPreuPerHora, lblPreuPerCD, lblPreuPerImpresio}) {
        label->adjustSize();
    }
    for (QLabel *line : lblLinia) {
        line->adjustSize();
        // A line with no text in this language is hidden rather than shown as an empty panel.
        line->setVisible(!line->text().isEmpty());
    }
}

void TfrmMenudeFons::loadGroupTexts()
{
    // Captions go by group number: a group listed twice (two captions) takes its first one
    // and leaves the later groups where they belong.
    std::array<std::optional<QString>, GroupCount> captions;
    std::array<bool, GroupCount> present{};
    // With the database closed, every entry in present stays false, so all group buttons are
    // hidden below.
    if (m_db.isOpen()) {
        const Result<Rows> rows =
            m_db.query(QStringLiteral("SELECT captionGrup, grup FROM Botons WHERE idioma = ? ORDER BY grup, num"),
                {m_terminal.idiomaActual()});
        if (rows) {
            for (const Row &row : rows.value()) {
                const int group = row.value(QStringLiteral("grup")).toInt();
                // Because of ORDER BY grup, num, the first row of a group is its lowest num, and
                // that row decides the caption.
                if (group < 1 || group > GroupCount || present[group - 1]) {
                    continue;
                }
                present[group - 1] = true;
                const QVariant caption = row.value(QStringLiteral("captionGrup"));
                // A null caption leaves the button with its previous text, but the group is still
                // shown.
                if (!caption.isNull()) {
                    captions[group - 1] = caption.toString();
                }
            }
        } else {
            qCWarning(lcMenudeFons).noquote() << "group captions not read:" << rows.error();
        }
    }
    for (int g = 0; g < GroupCount; ++g) {
        if (captions[g]) {
            groupButtons[g]->setText(*captions[g]);
        }
        // The caption is fitted before visibility is set, at the width place() gave the button.
        fitCaption(groupButtons[g], 11, 8);
        // A group with no rows in this language has nothing to show.
        groupButtons[g]->setVisible(present[g]);
    }
}

void TfrmMenudeFons::buildQuickAccess()
{
    // The old buttons are deleted on each rebuild, so repeated shows do not pile buttons up, and
    // button k always matches entry k of m_quickAccess.
    qDeleteAll(m_quickButtons);
    m_quickButtons.clear();
    m_quickAccess.clear();
    if (!m_db.isOpen()) {
        return;
    }
    const Result<Rows> rows =
        m_db.query(QStringLiteral("SELECT * FROM AplicacionsMenu WHERE accesdirecte = 1 ORDER BY rowid"));
    if (!rows) {
        qCWarning(lcMenudeFons).noquote() << "quick-access applications not read:" << rows.error();
        return;
    }
    const QString fallback = m_terminal.path(QStringLiteral("botons/botonsAplicacions/Aplicacions32.bmp"));
    for (const Row &row : rows.value()) {
        QuickAccess entry;
        entry.name = row.value(QStringLiteral("NomAplicacio")).toString();
        entry.program = row.value(QStringLiteral("NomExe")).toString();
        entry.folder = row.value(QStringLiteral("inici")).toString();
        entry.picture =
            menulauncher::picturePath(m_terminal.controllerFolder(), row.value(QStringLiteral("Imatge")).toString());
        // A row with no usable picture gets the application bitmap from the terminal folder.
        if (entry.picture.isEmpty()) {
            entry.picture = fallback;
        }
        // The index is the entry's position in m_quickAccess, which the click uses to find the
        // program to start.
        const int index = int(m_quickAccess.size());
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("quickAccess") + QString::number(index));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        button->setIcon(QIcon(QPixmap(entry.picture)));
        button->setIconSize(QSize(menudefons::QuickSize - 4, menudefons::QuickSize - 4));
        button->setToolTip(entry.name);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255, 255, 255, 40); border-radius: 4px; }"
                                             "QToolButton:hover { background: rgba(255, 255, 255, 120); }"));
        connect(button, &QToolButton::clicked, this, [this, index] {
            quickAccessClick(index);
        });
        m_quickAccess.append(entry);
        m_quickButtons.append(button);
    }
    // place() marks each button with a "placed" property; the buttons it could not fit stay
    // hidden.
    place();
    for (QToolButton *button : std::as_const(m_quickButtons)) {
        button->setVisible(button->property("placed").toBool());
    }
}

void TfrmMenudeFons::place()
{
    // Every placement is an offset from this origin, which is worked out from the window's size.
    const QPoint origin = menudefons::origin(size());
    imgFons->setGeometry(rect());
    showBackground();
    for (const menudefons::Placement &p : menudefons::placements()) {
        QWidget *control = findChild<QWidget *>(QLatin1String(p.control));
        if (!control) {
            continue;
        }
        // A negative width or height keeps the control's current size, and a negative left means
        // 13; with left -1 and an origin x of 100, the control goes to x 113.
        const int width = p.width >= 0 ? p.width : control->width();
        const int height = p.height >= 0 ? p.height : control->height();
        const int left = p.left >= 0 ? p.left : 13;
        control->setGeometry(origin.x() + left, origin.y() + p.top, width, height);
    }
    showLogo();
    // Returns one place for each button that fits, so the buttons beyond that count are marked as
    // not placed.
    const QList<QRect> places = menudefons::quickAccess(int(m_quickButtons.size()));
    for (int k = 0; k < m_quickButtons.size(); ++k) {
        QToolButton *button = m_quickButtons[k];
        const bool placed = k < places.size();
        button->setProperty("placed", placed);
        if (placed) {
            button->setGeometry(places[k].translated(origin));
        }
    }
    if (places.size() < m_quickButtons.size()) {
        qCInfo(lcMenudeFons) << m_quickButtons.size() - places.size() << "quick-access buttons do not fit the screen";
    }
    // Keeps the background under every other child, including quick-access buttons made after it.
    imgFons->lower();
}

void TfrmMenudeFons::showBackground()
{
    // The picture is cut again for the label's current size, so each resize re-crops it from
    // m_background.
    imgFons->setPixmap(covering(m_background, imgFons->size()));
}

void TfrmMenudeFons::showLogo()
{
    if (m_logo.isNull()) {
        imgLogo->clear();
        return;
    }
    // A larger logo shrinks into its place; a smaller one keeps its own size.
    const QSize room = imgLogo->size();
    // A 400x200 logo in a 200x150 place is scaled to 200x100, while a 100x50 one is shown at
    // 100x50.
    imgLogo->setPixmap(m_logo.width() > room.width() || m_logo.height() > room.height()
            ? m_logo.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : m_logo);
}

void TfrmMenudeFons::setLogo(const QString &path)
{
    // A path that is not a file leaves the current logo in place.
    if (!QFileInfo(path).isFile()) {
        return;
    }
    m_logo = QPixmap(path);
    showLogo();
}

void TfrmMenudeFons::setBackground(const QString &path)
{
    const QString file = QFileInfo(path).isFile() ? path : defaultBackground();
    m_background = QPixmap(file);
    if (m_background.isNull()) {
        // Neither picture: the form's own dark blue shows.
        qCInfo(lcMenudeFons) << "no background picture at" << file;
    }
    showBackground();
}

void TfrmMenudeFons::setLinksEnabled(bool enabled)
{
    // The flag is stored along with the buttons, and group and link buttons are switched together.
    m_linksEnabled = enabled;
    for (QPushButton *button : groupButtons) {
        button->setEnabled(enabled);
    }
    for (QPushButton *button : btnSub) {
        button->setEnabled(enabled);
    }
}

void TfrmMenudeFons::closePopups()
{
    m_terminal.closeStartMenu();
}

void TfrmMenudeFons::groupClick(int group)
{
    closePopups();
    // The pop-ups close even for an out-of-range group, but nothing else changes.
    if (group < 1 || group > GroupCount) {
        return;
    }
    m_group = group;
    // Each link button takes the row of its own number; a button without a row is blank,
    // forgets its link and hides.
    std::array<std::optional<Row>, LinksPerGroup> rows;
    if (m_db.isOpen()) {
        const Result<Rows> found =
            m_db.query(QStringLiteral("SELECT * FROM Botons WHERE idioma = ? AND grup = ? ORDER BY num"),
                {m_terminal.idiomaActual(), group});
        if (found) {
            for (const Row &row : found.value()) {
                const int num = row.value(QStringLiteral("num")).toInt();
                // The first row in num order wins for each button; rows numbered outside 1 to
                // LinksPerGroup are ignored.
                if (num >= 1 && num <= LinksPerGroup && !rows[num - 1]) {
                    rows[num - 1] = row;
                }
            }
        } else {
            qCWarning(lcMenudeFons).noquote() << "links of group" << group << "not read:" << found.error();
        }
    }
    for (int n = 0; n < LinksPerGroup; ++n) {
        QPushButton *button = btnSub[n];
        const QVariant caption = rows[n] ? rows[n]->value(QStringLiteral("caption")) : QVariant();
        // A row with a null caption shows as a visible blank button with no link, while a missing
        // row hides the button.
        if (!rows[n] || caption.isNull()) {
            button->setText(QString());
            m_links[n].clear();
        } else {
            button->setText(caption.toString());
            m_links[n] = rows[n]->value(QStringLiteral("link")).toString();
        }
        // The tooltip shows the link address, and is empty when the button has none.
        button->setToolTip(m_links[n]);
        fitCaption(button, 9, 7);
        button->setVisible(rows[n].has_value());
    }
}

void TfrmMenudeFons::linkClick(int n)
{
    closePopups();
    if (n < 1 || n > LinksPerGroup) {
        return;
    }
    menulauncher::openPage(m_terminal.platform(), m_links[n - 1]);
}

void TfrmMenudeFons::quickAccessClick(int index)
{
    closePopups();
    // The index must match an entry built by the last buildQuickAccess.
    if (index < 0 || index >= m_quickAccess.size()) {
        return;
    }
    if (KioskBar *bar = m_terminal.bar()) {
        bar->setWindowKeeper(true);
    }
    const QuickAccess &entry = m_quickAccess[index];
    // Without a console, the documents folder is passed as the empty text.
    const QString documents = m_terminal.console() ? m_terminal.console()->documentsFolder() : QString();
    menulauncher::startProgram(m_terminal.platform(), entry.program, entry.folder, documents);
}

void TfrmMenudeFons::flagClick(const QString &code)
{
    // The switched-to code given to the callback is not used; languageSwitched reads the current
    // language from the terminal.
    switchKioskLanguage(m_terminal, code, [this](const QString &) {
        languageSwitched();
    });
}

void TfrmMenudeFons::languageSwitched()
{
    localisePrices();
    loadGroupTexts();
    // After a language change, group 1 is opened so the link buttons show texts in the new
    // language.
    groupClick(1);
}

} // namespace tavolin
