#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace tavolin::test {

// Runs `action` on the next modal widget that becomes active (polling every few ms, up to
// `timeoutMsecs`). Use it before calling code that opens a dialog with exec().
void whenModal(std::function<void(QWidget *)> action, int timeoutMsecs = 5000);

// Clicks the button of the active modal dialog whose text or object name matches `button`.
void clickModalButton(const QString &button, int timeoutMsecs = 5000);

} // namespace tavolin::test
