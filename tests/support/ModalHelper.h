#pragma once

#include "support/WaitFor.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tavolin::test {

// Runs `action` on the next modal widget that becomes active (polling every few ms, up to
// `timeoutMsecs`). Use it before calling code that opens a dialog with exec(). A helper acts
// only within the test function and data row that registered it, so a generous limit cannot
// let it answer a later test's dialog.
void whenModal(std::function<void(QWidget *)> action, int timeoutMsecs = ProcessWaitMsecs);

// Clicks the button of the active modal dialog whose text or object name matches `button`.
void clickModalButton(const QString &button, int timeoutMsecs = ProcessWaitMsecs);

// Clicks `button` on every modal dialog that opens until the test function or data row ends:
// for start-ups where several forms each report the same broken file.
void clickEveryModalButton(const QString &button);

} // namespace tavolin::test
