// The slide show on a real display with openbox: its exit button stays visible over the
// show's full-screen window, and the exit ends the slide-show processes in the kiosk's scope
// and nothing else.

#include "kiosk/IdlePresentation.h"
#include "kiosk/PowerPoint.h"
#include "platform/linux/LinuxShell.h"
#include "support/ModalHelper.h"
#include "support/Processes.h"
#include "support/StartedTerminal.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QToolButton>

#include <xcb/xcb.h>

using namespace tavolin;
using namespace tavolin::test;

namespace {

const QString ShowStandIn = QStringLiteral(FULLSCREEN_SHOW);

// The colour on screen at one point, as 0xRRGGBB.
class ScreenReader
{
public:
    // Opens its own connection to the display named by DISPLAY, separate from the application's.
    ScreenReader()
        : m_connection(xcb_connect(nullptr, nullptr))
    { }
    ~ScreenReader() { xcb_disconnect(m_connection); }
    // pixel must not be called when this is false.
    bool ok() const { return !xcb_connection_has_error(m_connection); }

    // Reads a 1 × 1 Z-pixmap from the root window at `at`. The first three bytes are taken as
    // blue, green and red to build 0xRRGGBB. With no reply, or fewer than 3 bytes, it returns
    // 0xffffffff, which never equals ShowGreen.
    quint32 pixel(const QPoint &at) const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, at.x(), at.y(), 1, 1, ~0u), nullptr);
        quint32 rgb = 0xffffffffu;
        if (reply && xcb_get_image_data_length(reply) >= 3) {
            const uint8_t *data = xcb_get_image_data(reply);
            rgb = (quint32(data[2]) << 16) | (quint32(data[1]) << 8) | data[0];
        }
        std::free(reply);
        return rgb;
    }

private:
    xcb_connection_t *m_connection;
};

constexpr quint32 ShowGreen = 0x00ff00;

// Returns the pid of the first process in the snapshot that matches `name`, or 0 when none does.
qint64 runningProgram(Platform &platform, const QString &name)
{
    for (const ProcessInfo &process : platform.processes->snapshot()) {
        if (ProcessTable::isProgram(process, name)) {
            return process.pid;
        }
    }
    return 0;
}

} // namespace

class X11SlideShowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display"); }
    void exitButtonStaysOverTheShowAndEndsOnlyTheShow();
};

void X11SlideShowTest::exitButtonStaysOverTheShowAndEndsOnlyTheShow()
{
    // The settings turn the slide show on (ckPresentacioPW=1) in the esp language, so the show
    // file is looked up in presentacio_esp.
    StartedTerminal rig("[settings]\r\ndura=30\r\nidioma=esp\r\nckPresentacioPW=1\r\n");
    QVERIFY(rig.ready);
    ScreenReader screen;
    QVERIFY(screen.ok());

    // The slide-show program is the stand-in under a name of its own; a bystander program of
    // the kiosk's runs beside it and must survive the exit.
    const QString bin = rig.folder.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::copy(ShowStandIn, bin + QStringLiteral("/showviewer")));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), bin + QStringLiteral("/bystander")));
    QVERIFY(rig.folder.write(QStringLiteral("controller/presentacio_esp/presentacio.odp"), "odp"));
    QString platformText = QString::fromUtf8(rig.folder.read(QStringLiteral("controller/tavolin-platform.ini")));
    QVERIFY(!platformText.contains(QStringLiteral("[programs]")));
    platformText += QStringLiteral("\r\n[programs]\r\nslideshow=%1/showviewer %2\r\nslideshowprocesses=showviewer\r\n")
                        .arg(bin, QStringLiteral("%1"));
    QVERIFY(rig.folder.write(QStringLiteral("controller/tavolin-platform.ini"), platformText.toUtf8()));
    Platform &platform = *rig.test->platform;
    // Reloaded after the file is written, and a real LinuxShell is put in, so the bar starts the
    // real program.
    platform.config = PlatformConfig(rig.folder.controllerFolder());
    platform.shell = std::make_unique<LinuxShell>();

    QProcess bystander;
    bystander.start(bin + QStringLiteral("/bystander"), {QStringLiteral("600")});
    QVERIFY(bystander.waitForStarted());
    const qint64 bystanderPid = bystander.processId();
    qint64 showPid = 0;
    // Ends both programs however the test ends. showPid stays 0 if the show was never found.
    auto cleanup = qScopeGuard([&] {
        endProcess(showPid);
        endProcess(bystanderPid);
    });

    bool covered = false;
    bool stayedVisible = false;
    QString failure;
    // The exit window arrives as the modal. Problems are stored in `failure` and checked once the
    // timer call below returns.
    whenModal([&](QWidget *modal) {
        auto *exit = qobject_cast<TfrmPWPoint *>(modal);
        if (!exit) {
            failure = QStringLiteral("no slide show");
            return;
        }
        // The show is up once its green fills the middle of the screen.
        const QPoint middle = QGuiApplication::primaryScreen()->geometry().center();
        if (!waitUntil(
                [&] {
                    return screen.pixel(middle) == ShowGreen;
                },
                ProcessWaitMsecs)
                 .done) {
            failure = QStringLiteral("the show's window never filled the screen");
            return;
        }
        showPid = runningProgram(platform, QStringLiteral("showviewer"));
        const QPoint button = exit->geometry().center();
        // Only logged: the test requires the button to be uncovered later, not at first.
        covered = screen.pixel(button) == ShowGreen;
        // Visible within a keeper turn, and still visible a second later.
        if (!waitUntil(
                [&] {
                    return screen.pixel(button) != ShowGreen;
                },
                ProcessWaitMsecs)
                 .done) {
            failure = QStringLiteral("the exit button stayed under the show");
            // The exit is still pressed, so the modal closes and the test can report the failure.
            exit->imgExitClick();
            return;
        }
        QElapsedTimer watched;
        watched.start();
        stayedVisible = true;
        // Samples the button every 50 ms for one second. Any green sample clears stayedVisible.
        while (watched.elapsed() < 1000) {
            stayedVisible = stayedVisible && screen.pixel(button) != ShowGreen;
            QTest::qWait(50);
        }
        QTest::mouseClick(exit->imgExit, Qt::LeftButton);
    });
    // Calling the timer slot directly starts the show and returns only after the modal handler has
    // run.
    rig.bar->TmMostraPresentacio_Timer();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    qInfo() << "the show's window covered the button before the keeper raised it:" << covered;
    QVERIFY(stayedVisible);
    QVERIFY(showPid > 0);
    QVERIFY(!rig.bar->presentation().isShowing());
    // The show ended; the bystander, also the kiosk's own child, runs on.
    WAIT_VERIFY2_WITH_TIMEOUT(processGone(pid_t(showPid)), "the slide show ended", ProcessWaitMsecs);
    // The bystander runs in the same scope but is not a show process, so the exit must leave it
    // alive.
    QVERIFY(!processGone(pid_t(bystanderPid)));
}

QTEST_MAIN(X11SlideShowTest)
#include "tst_x11_slideshow.moc"
