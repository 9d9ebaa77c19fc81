/*
 * Test helpers that answer modal dialogs. A 10 ms QTimer parented to the application polls for the
 * active modal widget and acts on it, so a helper can be armed before code blocks in exec(). Each
 * timer remembers the test function and data row that created it and deletes itself once another
 * one is running.
 */
#include "support/ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tavolin::test {

namespace {

// The test function and data row running now.
QByteArray currentTest()
{
    return QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
}

} // namespace

void whenModal(std::function<void(QWidget *)> action, int timeoutMsecs)
{
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    // The lambda holds copies of the action and the shared clock because the timer outlives this
    // call.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMsecs, owner = currentTest()]() {
        if (currentTest() != owner) {
            timer->stop();
            timer->deleteLater();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            // The timer stops before the action runs, so it cannot fire again and act twice if the
            // action spins an event loop.
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (clock->elapsed() > timeoutMsecs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

namespace {

void clickButton(QWidget *modal, const QString &button)
{
    const auto buttons = modal->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        QString text = b->text();
        // Mnemonic markers are dropped so "&Save" matches "Save"; the first matching button is
        // clicked, and when none matches nothing happens.
        text.remove(QLatin1Char('&'));
        if (b->objectName() == button || text == button) {
            b->click();
            return;
        }
    }
}

} // namespace

void clickModalButton(const QString &button, int timeoutMsecs)
{
    whenModal(
        [button](QWidget *modal) {
            clickButton(modal, button);
        },
        timeoutMsecs);
}

void clickEveryModalButton(const QString &button)
{
    auto timer = new QTimer(qApp);
    timer->setInterval(10);
    // Unlike whenModal there is no time limit, and the timer keeps running after a click, so every
    // later dialog of the same test row is answered too.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, button, owner = currentTest()]() {
        if (currentTest() != owner) {
            timer->stop();
            timer->deleteLater();
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            clickButton(modal, button);
        }
    });
    timer->start();
}

} // namespace tavolin::test
