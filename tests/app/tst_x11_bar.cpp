#include "app/Terminal.h"
#include "kiosk/MenuPrincipal.h"
#include "platform/linux/X11WindowSystem.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

using namespace tavolin;
using namespace tavolin::test;

class BarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dockedAtTheBottomAndAboveOtherWindows();
};

void BarTest::dockedAtTheBottomAndAboveOtherWindows()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\nproteccio=1\r\n"));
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

QTEST_MAIN(BarTest)
#include "tst_x11_bar.moc"
