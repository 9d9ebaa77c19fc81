// Every page of the console in Spanish on a real display, written for a person to look at.
#include "admin/Configuracio.h"
#include "admin/console/GeneralPage.h"
#include "app/Terminal.h"
#include "kiosk/AvisMode.h"
#include "platform/linux/X11WindowSystem.h"
#include "support/Doubles.h"
#include "support/ModalHelper.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

using namespace tavolin;
using namespace tavolin::test;

// Two screen tests run against a live X display: one saves a picture of each console page for a
// person to check, the other checks that the console stacks above the out-of-service notice.
class ConfiguracioX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPage();
    void aboveTheOutOfServiceNotice();
};

void ConfiguracioX11Test::everyPage()
{
    // Both tests need a real X server, so they skip rather than fail when DISPLAY is unset.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    // The pictures go under the build directory, so every run overwrites the previous set.
    const QString folderOut = buildDir() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folderOut));

    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    // Sets a Spanish console (idioma=esp) so the pictures show the Spanish texts.
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"),
        "[settings]\r\nproteccio=1\r\nidioma=esp\r\ndura=30\r\nrbBonificacioHoras=1\r\n"));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    // This is registered before start() because start opens a modal box that would otherwise block
    // the test.
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);

    TfrmConfiguracio *console = terminal.configuracio();
    console->show();
    QVERIFY(QTest::qWaitForWindowExposed(console, ProcessWaitMsecs));
    // The client area is the console's fixed size, centred across the screen near its top.
    QCOMPARE(console->size(), QSize(842, 503));
    const QRect screen = console->screen()->geometry();
    // The frame centre may differ from the screen centre by up to 2 pixels, which covers rounding
    // when the width difference is odd.
    QVERIFY2(qAbs(console->frameGeometry().center().x() - screen.center().x()) <= 2,
        qPrintable(QStringLiteral("frame at x %1").arg(console->frameGeometry().x())));
    QVERIFY(console->frameGeometry().top() >= screen.top() && console->frameGeometry().top() <= screen.top() + 40);
    // Both password fields get the same text so the general page shows a matched pair rather than
    // an empty one.
    console->general().ePassword->setText(QStringLiteral("secret")); // shown as asterisks
    console->general().mskConfirmaPSW->setText(QStringLiteral("secret"));
    for (int page = 0; page < TfrmConfiguracio::PageCount; ++page) {
        console->ArbreMenu->setCurrentItem(console->ArbreMenu->topLevelItem(page));
        // Lets the page switch take effect before currentPage() is checked and the window is
        // grabbed.
        QCoreApplication::processEvents();
        QCOMPARE(console->currentPage(), page);
        const QString file = folderOut + QStringLiteral("/console_page_%1.png").arg(page);
        QVERIFY2(console->grab().save(file), qPrintable(file));
    }
    console->hide();
}

void ConfiguracioX11Test::aboveTheOutOfServiceNotice()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("needs the X display that ./test starts");
    }
    TestFolder folder;
    QVERIFY(installDeliveredFiles(folder));
    QVERIFY(folder.write(QStringLiteral("controller/infoTavolin.ini"), "[settings]\r\nproteccio=0\r\n"));
    TestPlatform test(folder);
    Terminal terminal(folder.controllerFolder(), *test.platform);
    clickModalButton(QStringLiteral("btnOk")); // no coin acceptor in this test
    QCOMPARE(terminal.start(), Terminal::StartOutcome::Running);
    QWidget *notice = terminal.avisMode();
    // proteccio=0 in the settings is what makes the notice appear.
    QVERIFY(notice->isVisible()); // an unprotected terminal shows it
    QVERIFY(QTest::qWaitForWindowExposed(notice, ProcessWaitMsecs));

    TfrmConfiguracio *console = terminal.configuracio();
    console->show();
    QVERIFY(QTest::qWaitForWindowExposed(console, ProcessWaitMsecs));
    // Opens its own X connection to read the real stacking order; the error text explains a failed
    // open.
    auto opened = X11WindowSystem::open();
    QVERIFY2(opened, qPrintable(opened.error()));
    X11WindowSystem &windows = *opened.value();
    // Topmost first.
    auto position = [&windows](const QWidget *widget) {
        const QList<TopLevelWindow> list = windows.topLevelWindows();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].id == widget->winId()) {
                return i;
            }
        }
        return -1;
    };
    // Waits for both windows to be listed, because the window manager may not have mapped them yet
    // when they are exposed.
    WAIT_VERIFY(position(console) >= 0 && position(notice) >= 0);
    // A smaller index means higher in the stack, so the console must come before the notice.
    QVERIFY2(position(console) < position(notice),
        qPrintable(QStringLiteral("console at %1, notice at %2").arg(position(console)).arg(position(notice))));
    console->hide();
    terminal.endProgram();
}

QTEST_MAIN(ConfiguracioX11Test)
#include "tst_configuracio_x11.moc"
