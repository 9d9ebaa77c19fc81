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

using namespace tavolin;
using namespace tavolin::test;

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
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\ndura=30\r\nproteccio=1\r\n"));
    TestPlatform test(folder);
    auto windows = X11WindowSystem::open();
    QVERIFY2(windows, qPrintable(windows.error()));
    X11WindowSystem *x11 = windows.value().get();
    test.platform->windows = std::move(windows.value());

    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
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
    auto stackIndex = [x11](quint64 id) {
        const QList<TopLevelWindow> list = x11->topLevelWindows();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id) {
                return i;
            }
        }
        return -1;
    };
    WAIT_VERIFY(stackIndex(bar->winId()) >= 0);
    WAIT_VERIFY(stackIndex(ordinary.winId()) >= 0);
    WAIT_VERIFY(stackIndex(bar->winId()) < stackIndex(ordinary.winId()));
    terminal.endProgram();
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
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\ndura=30\r\nproteccio=1\r\n"));
    TestPlatform test(folder);
    auto windows = X11WindowSystem::open();
    QVERIFY2(windows, qPrintable(windows.error()));
    X11WindowSystem *x11 = windows.value().get();
    test.platform->windows = std::move(windows.value());

    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    TfrmMenuPrincipal *bar = terminal.menuPrincipal();
    // The full-screen background link menu of a locked-down terminal.
    QWidget *background = terminal.backgroundScreen();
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
    auto stackIndex = [x11](quint64 id) {
        const QList<TopLevelWindow> list = x11->topLevelWindows();
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).id == id) {
                return i;
            }
        }
        return -1;
    };
    WAIT_VERIFY(stackIndex(bar->winId()) >= 0 && stackIndex(bar->winId()) < stackIndex(background->winId()));
    terminal.endProgram();
}

QTEST_MAIN(BarTest)
#include "tst_x11_bar.moc"
