#pragma once

#include "app/FormInterfaces.h"
#include "common/Money.h"
#include "kiosk/CreditClock.h"
#include "menus/Localitzacio.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QMovie;
class QPushButton;
class QTimer;
class QToolButton;

namespace tavolin {

class CoinAcceptor;
class IdlePresentation;
class PrintCharging;
class TPBPrintersMonitor;
class Terminal;
struct TPBJobInformation;

// The kiosk bar: a thin always-on-top bar across the bottom of the screen that replaces the
// desktop's panel. It owns the coin acceptor, the remaining time and the kiosk's timers.
class TfrmMenuPrincipal : public QWidget, public KioskBar
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 26;

    explicit TfrmMenuPrincipal(Terminal &terminal);
    ~TfrmMenuPrincipal() override;

    // Controls, named as the system names them.
    QLabel *imgBarraDeTaskes = nullptr;
    QPushButton *btnInici = nullptr;
    QToolButton *imgAyuda = nullptr;
    QToolButton *imgCarpetaTreball = nullptr;
    QToolButton *imgIexplore = nullptr;
    QToolButton *imgVol = nullptr;
    QLabel *GifHappyHour = nullptr;
    QLabel *imgTemps = nullptr;
    QLabel *lblTempsRestant = nullptr;
    QLabel *lblHora = nullptr;
    QTimer *TmHora = nullptr;
    QTimer *TmImpresio = nullptr;
    QTimer *TmMostraFormularis = nullptr;
    QTimer *TmMostraPresentacio_ = nullptr;
    QTimer *TmHoraDiaria = nullptr;

    // State other forms use.
    QString idiomaActual = QStringLiteral("esp");
    QString Ruta;
    QString DirSesionsGuardades;
    int SenseBaseDades = 0;
    int SesioOberta = 0;
    int ReiniciPendent = 0;
    QString RutaSo;
    // The print monitor (none when the platform has no spooler).
    TPBPrintersMonitor *Monitor = nullptr;

    // Start-up.
    void FormCreate();
    void PreparaTerminal();
    void CarregaIdioma();
    // Sizes the start button's type so that its caption fits the button.
    void fitStartButtonText();
    void MonederError(const QString &reason);

    // Coins and the clock.
    void TmHoraTimer();
    void LlegeixMoneder();
    void ControlaMenus();
    void TancaSesio();
    void TmMostraFormularisTimer();
    void TmHoraDiariaTimer();
    // The presentation tick: the idle presentation, then the counters report when it is due.
    void TmMostraPresentacio_Timer();
    IdlePresentation &presentation() { return *m_presentation; }
    // Opens the happy-hour screen.
    void GifHappyHourClick();

    // Print jobs: every report of the print monitor, and the charge timer.
    void ControlaTreball(const TPBJobInformation &job);
    void TmImpresioTimer();
    PrintCharging *printCharging() const { return m_printCharging; }

    // The clock timer must be started and stopped through these, so that time spent with the
    // clock stopped (a dialog that pauses it) is never charged to the customer.
    void startClock() override;
    void stopClock();

    CreditClock &credit() { return m_credit; }
    CoinAcceptor &acceptor() { return *m_acceptor; }
    // Sets the remaining time and the label together (restored time, recovered sessions).
    void setRemainingTime(qint64 msecs);
    qint64 remainingTime() const { return m_credit.remainingMsecs(); }
    // Takes time off the credit (never below zero), or gives it back, and saves it.
    void addTime(qint64 msecs);
    bool hasCredit() const { return m_credit.hasCredit(); }

    // Minutes of credit per currency unit; the console sets it when its settings are saved.
    void setMinutesPerUnit(Money minutes) override;
    Money minutesPerUnit() const { return m_minutesPerUnit; }
    // A price of zero (missing or unreadable in the settings) would sell no time for money.
    bool hasPrice() const { return m_minutesPerUnit > Money(); }

    void showHappyHour(bool on) override;
    void setWindowKeeper(bool on) override;
    void setIdlePresentation(bool on) override;
    QString remainingLabel() const override;
    void endSessionNow() override;
    // The message texts of the bar, in the current language.
    QString message(const QString &key) const;

    // Places the bar: docked across the bottom edge, or out of sight when not locked down.
    void placeBar(bool docked) override;

    // Bar clicks.
    void btnIniciClick();
    void FormClick();
    void imgAyudaClick();
    void imgCarpetaTreballClick();
    void imgIexploreClick();
    void imgVolClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void placeClockLabels(int screenWidth);
    void saveRemainingTime();
    void keepWindowsInPlace();
    // `maximized`: the window is kept maximized (the background screen), else normal.
    bool showAgain(QWidget *window, int &unseenTicks, bool maximized);
    // Where placeBar() puts the bar: docked, its geometry; out of sight, the screen it must stay off.
    QRect placement() const;
    void restartNow();
    // Removes what a crash left of earlier sessions, before the first customer.
    void clearTracesAtStart();
    void openConsole();

    Terminal &m_terminal;
    CreditClock m_credit;
    std::unique_ptr<CoinAcceptor> m_acceptor;
    Money m_minutesPerUnit;
    QString m_portName = QStringLiteral("COM1");
    QMovie *m_happyHourMovie = nullptr;
    PrintCharging *m_printCharging = nullptr;
    bool m_placed = false;
    std::unique_ptr<IdlePresentation> m_presentation;
    // The program has shown the bar: from then on the window keeper keeps it shown.
    bool m_shown = false;
    int m_barUnseen = 0;
    int m_backgroundUnseen = 0;
    bool m_docked = false;
    // What the last write of "tempsRestant" left: the second written and the settings file's
    // stamp after it (its size and times; a replaced file has a new birth time).
    struct WrittenRemaining
    {
        qint64 seconds = -1;
        qint64 size = -1;
        qint64 modifiedMsecs = -1;
        qint64 bornMsecs = -1;
    };
    WrittenRemaining m_writtenRemaining;
    // The message texts as the last CarregaIdioma read them.
    LocalisedTexts m_messages;
};

} // namespace tavolin
