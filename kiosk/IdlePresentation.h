#pragma once

#include <QPointer>

namespace tavolin {

class KioskBar;
class Terminal;
class TfrmPWPoint;
class TfrmVideo;

// The idle presentation as the kiosk bar runs it: at each tick of the presentation timer an
// idle terminal shows the picture show or the slide show, modally, with the bar's window keeper
// and presentation timer stopped; a coin closes it. The forms exist only while they show.
class IdlePresentation
{
public:
    IdlePresentation(Terminal &terminal, KioskBar &bar);

    // The presentation timer's tick: shows the presentation when the terminal is idle and
    // returns once it has closed.
    void showIfIdle();
    // A coin arrived: a running presentation closes. True when the coin routine stops here
    // (the service code only closes a running slide show).
    bool closeForCoin(bool serviceCode);

    TfrmVideo *pictureShow() const;
    TfrmPWPoint *slideShow() const;
    bool isShowing() const;

private:
    bool idle() const;
    bool runSlideShow();
    void runPictureShow();

    Terminal &m_terminal;
    KioskBar &m_bar;
    QPointer<TfrmVideo> m_video;
    QPointer<TfrmPWPoint> m_slideShow;
};

} // namespace tavolin
