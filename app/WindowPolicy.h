#pragma once

class QCloseEvent;
class QWidget;

namespace tavolin {

class Terminal;

// Puts a window in the middle of the primary screen, never of its parent, so that the
// always-on-top bar at the bottom never covers it. Call once its size is known.
void centreOnScreen(QWidget &window);

// The close request of a kiosk window: a window closer (ours or anyone's) must not take it away,
// so only the program's end closes it.
void refuseCloseUnlessEnding(QCloseEvent *event, const Terminal &terminal);

} // namespace tavolin
