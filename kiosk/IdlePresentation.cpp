#include "kiosk/IdlePresentation.h"

#include "app/FormInterfaces.h"
#include "app/Terminal.h"
#include "common/SettingsKeys.h"
#include "kiosk/AvisMode.h"
#include "kiosk/IdleShow.h"
#include "kiosk/Menu.h"
#include "kiosk/PowerPoint.h"
#include "kiosk/Presentacio.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIdle, "tavolin.presentation.idle")

namespace tavolin {

IdlePresentation::IdlePresentation(Terminal &terminal, KioskBar &bar)
    : m_terminal(terminal)
    , m_bar(bar)
{ }

TfrmVideo *IdlePresentation::pictureShow() const
{
    return m_video;
}

TfrmPWPoint *IdlePresentation::slideShow() const
{
    return m_slideShow;
}

bool IdlePresentation::isShowing() const
{
    return m_video || m_slideShow;
}

bool IdlePresentation::idle() const
{
    idleshow::TerminalState state;
    state.remainingLabel = m_bar.remainingLabel();
    state.startMenuShowing = m_terminal.menu() && m_terminal.menu()->isVisible();
    state.consoleShowing = m_terminal.console() && m_terminal.console()->isShowing();
    state.noticeShowing = m_terminal.avisMode() && m_terminal.avisMode()->isVisible();
    return idleshow::isIdle(state);
}

void IdlePresentation::showIfIdle()
{
    if (isShowing() || !idle()) {
        return;
    }
    m_bar.setWindowKeeper(false);
    m_bar.setIdlePresentation(false);
    // The key is read as the kiosk spells it, with one trailing blank; the reader ignores it.
    if (m_terminal.settings().readInteger(keys::settings, keys::ckPresentacioPWBlank, 0) == 0 || !runSlideShow()) {
        runPictureShow();
    }
    m_bar.setWindowKeeper(true);
    m_bar.setIdlePresentation(true);
}

bool IdlePresentation::runSlideShow()
{
    const QString code = m_terminal.idiomaActual();
    const QString file = idleshow::slideShowFile(m_terminal.controllerFolder(), code);
    if (file.isEmpty()) {
        qCWarning(lcIdle).noquote() << "no slide show for the language" << code << "- the picture show runs instead";
        return false;
    }
    TfrmPWPoint form(m_terminal);
    if (!form.startShow(file)) {
        qCWarning(lcIdle) << "the picture show runs instead of the slide show";
        return false;
    }
    m_slideShow = &form;
    form.exec();
    qCInfo(lcIdle) << "slide show closed";
    return true;
}

void IdlePresentation::runPictureShow()
{
    TfrmVideo form(m_terminal);
    m_video = &form;
    qCInfo(lcIdle) << "picture show started";
    form.exec();
    qCInfo(lcIdle) << "picture show closed";
}

bool IdlePresentation::closeForCoin(bool serviceCode)
{
    // A slide show closes even when the operator has meanwhile switched the setting off.
    if (m_slideShow && m_slideShow->isVisible()) {
        m_slideShow->imgExitClick();
        return serviceCode;
    }
    if (m_video && m_video->isVisible()) {
        m_video->FormClose();
    }
    return false;
}

} // namespace tavolin
