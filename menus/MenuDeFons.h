#pragma once

#include "data/Database.h"
#include "menus/Localitzacio.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QToolButton;

namespace tavolin {

class Terminal;

// The background link menu: the borderless screen behind everything the customer opens while
// the terminal is locked down. It shows the background and the operator's logo, the prices,
// five lines of help, five link groups of four links each, a quick-access button for every
// menu application marked for it, and the five flags that switch the kiosk's language.
//
// The placement is laid out for a screen 1024 pixels wide; a larger screen shows the same
// arrangement in its middle, over the background filling the whole screen.
class TfrmMenudeFons : public QWidget
{
    Q_OBJECT
public:
    static constexpr int GroupCount = 5;
    static constexpr int LinksPerGroup = 4;

    explicit TfrmMenudeFons(Terminal &terminal);
    ~TfrmMenudeFons() override;

    // Controls, named as the system names them.
    QLabel *imgFons = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblPreuPerHora = nullptr;
    QLabel *lblPreuPerCD = nullptr;
    QLabel *lblPreuPerImpresio = nullptr;
    std::array<QLabel *, 5> lblLinia{}; // lblLinia1 .. lblLinia5
    // btnPortals, btnSports, btnDIARIOS, btnChats, btnJocs: groups 1 to 5.
    std::array<QPushButton *, GroupCount> groupButtons{};
    std::array<QPushButton *, LinksPerGroup> btnSub{}; // btnSub1 .. btnSub4
    // imgEspanya, imgAlemania, imgAnglaterra, imgFranca, imgPortugal: esp, ale, ang, fra, por.
    std::array<QToolButton *, 5> flags{};

    // One quick-access button's application.
    struct QuickAccess
    {
        QString name;
        QString program;
        QString folder;
        QString picture; // the picture file shown
    };

    // Set-up: the database connection, which prices show, the logo and the background.
    void FormCreate();
    // Showing: prices and lines localised, group captions loaded, quick-access buttons rebuilt.
    void FormShow();

    void groupClick(int group); // 1 to 5
    void linkClick(int n); // 1 to 4
    void quickAccessClick(int index);
    void flagClick(const QString &code);

    // The console's picture fields: the logo only from an existing file; the background from
    // the given file when it exists, else from the delivered one.
    void setLogo(const QString &path);
    void setBackground(const QString &path);
    // The session clock: group and link buttons follow the credit; flags and quick access stay.
    void setLinksEnabled(bool enabled);

    // The language switch's own steps: prices and lines, group captions, group 1's links.
    void languageSwitched();

    // State for the other forms and the tests.
    bool databaseOpen() const { return m_db.isOpen(); }
    QString link(int n) const { return m_links.at(n - 1); }
    int shownGroup() const { return m_group; }
    const QList<QuickAccess> &quickAccess() const { return m_quickAccess; }
    QList<QToolButton *> quickAccessButtons() const { return m_quickButtons; }
    QString message(const QString &key) const { return m_messages.value(key); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void localisePrices();
    void loadGroupTexts();
    void buildQuickAccess();
    void place();
    void showBackground();
    void showLogo();
    void closePopups();
    QString defaultBackground() const;

    Terminal &m_terminal;
    Database m_db;
    LocalisedTexts m_messages;
    QPixmap m_background;
    QPixmap m_logo;
    std::array<QString, LinksPerGroup> m_links;
    int m_group = 0; // none chosen yet
    bool m_linksEnabled = false;
    QList<QuickAccess> m_quickAccess;
    QList<QToolButton *> m_quickButtons;
};

} // namespace tavolin
