#include "app/WindowPolicy.h"

#include "app/Terminal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWidget>

namespace tavolin {

void centreOnScreen(QWidget &window)
{
    if (QScreen *screen = QApplication::primaryScreen()) {
        window.move(screen->geometry().center() - window.rect().center());
    }
}

void refuseCloseUnlessEnding(QCloseEvent *event, const Terminal &terminal)
{
    event->setAccepted(terminal.isEnding());
}

} // namespace tavolin
