#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/X11WindowSystem.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace tavolin;
using namespace tavolin::test;

namespace {

// A locked-down terminal started on the test display with the real X11 window system.
struct TerminalOnDisplay
{
    TestFolder folder;
    std::unique_ptr<TestPlatform> test;
    X11WindowSystem *x11 = nullptr;
    std::unique_ptr<Terminal> terminal;
    QString error;

    TerminalOnDisplay()
    {
        if (!installDeliveredFiles(folder) ||
            !folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\ndura=30\r\nproteccio=1\r\n")) {
            error = QStringLiteral("cannot prepare the test folder");
            return;
        }
        test = std::make_unique<TestPlatform>(folder);
        auto windows = X11WindowSystem::open();
        if (!windows) {
            error = windows.error();
            return;
        }
        x11 = windows.value().get();
        test->platform->windows = std::move(windows.value());
        terminal = std::make_unique<Terminal>(folder.controllerFolder(), *test->platform);
        clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
        if (terminal->start() != Terminal::StartOutcome::Running) {
            error = QStringLiteral("the terminal did not start");
        }
    }

    ~TerminalOnDisplay()
    {
        if (terminal) {
            terminal->endProgram();
        }
    }

    // Place of the window in the window manager's stacking order, topmost first; -1 if absent.
    int stackIndex(quint64 id) const
    {
        const QList<TopLevelWindow> list = x11->topLevelWindows();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id) {
                return i;
            }
        }
        return -1;
    }
};

} // namespace

class BarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dockedAtTheBottomAndAboveOtherWindows();
    void keeperPutsTheBarAndTheBackgroundBack_data();
    void keeperPutsTheBarAndTheBackgroundBack();
};

void BarTest::dockedAtTheBottomAndAboveOtherWindows()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    TerminalOnDisplay started;
    QVERIFY2(started.error.isEmpty(), qPrintable(started.error));
    TfrmMenuPrincipal *bar = started.terminal->menuPrincipal();
    bar->show();

    // An ordinary window over the bottom of the screen, raised after the bar.
    QWidget ordinary;
    ordinary.setWindowTitle(QStringLiteral("An ordinary window"));
    const QRect screen = QApplication::primaryScreen()->geometry();
    ordinary.setGeometry(0, screen.height() - 200, screen.width(), 200);
    ordinary.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ordinary, ProcessWaitMsecs));
    ordinary.raise();
    ordinary.activateWindow();

    WAIT_COMPARE(bar->geometry().bottom(), screen.bottom());
    QCOMPARE(bar->geometry().left(), screen.left());
    QCOMPARE(bar->width(), screen.width());
    QCOMPARE(bar->height(), TfrmMenuPrincipal::BarHeight);

    // Topmost first: the bar must come before the ordinary window.
    WAIT_VERIFY(started.stackIndex(bar->winId()) >= 0);
    WAIT_VERIFY(started.stackIndex(ordinary.winId()) >= 0);
    WAIT_VERIFY(started.stackIndex(bar->winId()) < started.stackIndex(ordinary.winId()));
}

void BarTest::keeperPutsTheBarAndTheBackgroundBack_data()
{
    QTest::addColumn<QString>("window"); // bar or background
    QTest::addColumn<QStringList>("action"); // xdotool's words; %1 is the window
    QTest::newRow("bar moved") << "bar" << QStringList{"windowmove", "%1", "100", "100"};
    QTest::newRow("bar unmapped") << "bar" << QStringList{"windowunmap", "%1"};
    QTest::newRow("bar iconified") << "bar" << QStringList{"windowminimize", "%1"};
    QTest::newRow("background unmapped") << "background" << QStringList{"windowunmap", "%1"};
    QTest::newRow("background iconified") << "background" << QStringList{"windowminimize", "%1"};
}

void BarTest::keeperPutsTheBarAndTheBackgroundBack()
{
    QFETCH(QString, window);
    QFETCH(QStringList, action);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    TerminalOnDisplay started;
    QVERIFY2(started.error.isEmpty(), qPrintable(started.error));
    X11WindowSystem *x11 = started.x11;
    TfrmMenuPrincipal *bar = started.terminal->menuPrincipal();
    // The full-screen background link menu of a locked-down terminal.
    QWidget *background = started.terminal->backgroundScreen();
    QVERIFY(background);
    bar->show();
    const QRect docked = bar->geometry();
    WAIT_VERIFY(x11->isViewable(bar->winId()) && x11->isViewable(background->winId()));

    // The window manager, asked by another client, moves or hides one of them while the keeper
    // is away...
    bar->setWindowKeeper(false);
    QWidget *target = window == QLatin1String("bar") ? static_cast<QWidget *>(bar) : background;
    QStringList words = action;
    words.replaceInStrings(QStringLiteral("%1"), QString::number(target->winId()));
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), words);
    QVERIFY(xdotool.waitForFinished(ProcessWaitMsecs) && xdotool.exitCode() == 0);
    WAIT_VERIFY(!x11->isViewable(target->winId()) || bar->geometry() != docked);

    // ...and the keeper's next ticks put it back: docked, shown, the background lowest.
    bar->setWindowKeeper(true);
    WAIT_VERIFY(x11->isViewable(bar->winId()) && x11->isViewable(background->winId()));
    WAIT_COMPARE(bar->geometry(), docked);
    // Maximized, the background still fills the whole screen, under the bar.
    WAIT_COMPARE(background->geometry(), QApplication::primaryScreen()->geometry());
    WAIT_VERIFY(started.stackIndex(bar->winId()) >= 0 &&
        started.stackIndex(bar->winId()) < started.stackIndex(background->winId()));
}

QTEST_MAIN(BarTest)
#include "tst_x11_bar.moc"
