// The X11 desktop lock on the test display. A grab is proven twice: another client asking for
// the same combination is refused while the lock holds it, and a key or click sent with
// xdotool ends up in the lock's hands instead of the window under it.

#include "platform/linux/X11DesktopLock.h"
#include "support/WaitFor.h"

#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace tavolin;

Q_DECLARE_METATYPE(LockSwitch)

namespace {

constexpr uint32_t Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b, Menu = 0xff67, F4 = 0xffc1, SuperL = 0xffeb,
                   SuperR = 0xffec;
constexpr uint16_t Alt = XCB_MOD_MASK_1, NumLock = XCB_MOD_MASK_2;

template<typename T>
struct Freed
{
    T *p;
    ~Freed() { std::free(p); }
    T *operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Another X client of the test: it probes grabs and owns a window to click and type into.
class Rival
{
public:
    Rival()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data)
    { }
    ~Rival() { xcb_disconnect(m_c); }

    xcb_keycode_t keycode(uint32_t keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        Freed<xcb_get_keyboard_mapping_reply_t> mapping{xcb_get_keyboard_mapping_reply(m_c,
            xcb_get_keyboard_mapping(m_c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr)};
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.p);
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.p);
        for (int i = 0; i < count; i += mapping->keysyms_per_keycode) {
            if (symbols[i] == keysym) {
                return xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
            }
        }
        return 0;
    }

    // Whether this client may take the grab; a grab it gets is let go at once.
    bool canGrabKey(xcb_keycode_t keycode, uint16_t modifiers)
    {
        Freed<xcb_generic_error_t> error{xcb_request_check(m_c,
            xcb_grab_key_checked(
                m_c, 0, m_screen->root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))};
        if (!error) {
            // Checked, so that the server has let go before anyone asks next.
            std::free(xcb_request_check(m_c, xcb_ungrab_key_checked(m_c, keycode, m_screen->root, modifiers)));
        }
        return !error;
    }
    bool canGrabRightButton(uint16_t modifiers)
    {
        Freed<xcb_generic_error_t> error{xcb_request_check(m_c,
            xcb_grab_button_checked(m_c, 0, m_screen->root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 3, modifiers))};
        if (!error) {
            std::free(xcb_request_check(m_c, xcb_ungrab_button_checked(m_c, 3, m_screen->root, modifiers)));
        }
        return !error;
    }

    // A mapped window that listens for clicks, and its centre on the screen once it is shown.
    xcb_window_t createWindow()
    {
        m_window = xcb_generate_id(m_c);
        const uint32_t values[] = {m_screen->white_pixel, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 100, 100, 300, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c, m_window);
        xcb_flush(m_c);
        return m_window;
    }
    bool exposed()
    {
        readEvents();
        return m_exposed;
    }
    QPoint centre() const
    {
        Freed<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, m_window, m_screen->root, 150, 100), nullptr)};
        return at ? QPoint(at->dst_x, at->dst_y) : QPoint();
    }
    QPoint pointer() const
    {
        Freed<xcb_query_pointer_reply_t> pointer{
            xcb_query_pointer_reply(m_c, xcb_query_pointer(m_c, m_screen->root), nullptr)};
        return pointer ? QPoint(pointer->root_x, pointer->root_y) : QPoint();
    }
    int clicks()
    {
        readEvents();
        return m_clicks;
    }

private:
    void readEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_EXPOSE) {
                m_exposed = true;
            } else if (type == XCB_BUTTON_PRESS) {
                ++m_clicks;
            }
            std::free(event);
        }
    }

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen;
    xcb_window_t m_window = XCB_NONE;
    bool m_exposed = false;
    int m_clicks = 0;
};

void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

} // namespace

class TestX11DesktopLock : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<X11DesktopLock> m_lock;
    std::unique_ptr<Rival> m_rival;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display");
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "needs xdotool");
        auto opened = X11DesktopLock::open();
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        m_lock = std::move(opened.value());
        m_rival = std::make_unique<Rival>();
        QVERIFY(m_lock->isNtBased());
        QVERIFY(!X11DesktopLock::open(":999").ok());
    }

    void cleanup()
    {
        for (int i = 0; i < LockSwitchCount; ++i) {
            QVERIFY(m_lock->set(LockSwitch(i), false));
        }
    }

    void keyGrabs_data()
    {
        QTest::addColumn<LockSwitch>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<uint>("modifiers");
        QTest::newRow("Alt+Tab") << LockSwitch::noAltTab << "Alt+Tab"
                                 << "alt+Tab" << uint(Tab) << uint(Alt);
        QTest::newRow("Alt+Shift+Tab") << LockSwitch::noAltTab << "Alt+Shift+Tab"
                                       << "alt+shift+Tab" << uint(Tab) << uint(Alt | XCB_MOD_MASK_SHIFT);
        QTest::newRow("Alt+Escape") << LockSwitch::noAltEsc << "Alt+Escape"
                                    << "alt+Escape" << uint(Escape) << uint(Alt);
        QTest::newRow("Ctrl+Escape") << LockSwitch::noCtrlEsc << "Ctrl+Escape"
                                     << "ctrl+Escape" << uint(Escape) << uint(XCB_MOD_MASK_CONTROL);
        QTest::newRow("Super_L") << LockSwitch::noWinkeys << "Super_L"
                                 << "Super_L" << uint(SuperL) << 0u;
        QTest::newRow("Super_R with Shift") << LockSwitch::noWinkeys << "Super_R"
                                            << "shift+Super_R" << uint(SuperR) << uint(XCB_MOD_MASK_SHIFT);
        QTest::newRow("Menu") << LockSwitch::noAppkey << "Menu"
                              << "Menu" << uint(Menu) << 0u;
        QTest::newRow("Alt+F4") << LockSwitch::noAltF4 << "Alt+F4"
                                << "alt+F4" << uint(F4) << uint(Alt);
        QTest::newRow("Alt+Return") << LockSwitch::noAltReturn << "Alt+Return"
                                    << "alt+Return" << uint(Return) << uint(Alt);
    }
    void keyGrabs()
    {
        QFETCH(LockSwitch, which);
        QFETCH(QString, name);
        QFETCH(QString, keys);
        QFETCH(uint, keysym);
        QFETCH(uint, modifiers);
        const xcb_keycode_t keycode = m_rival->keycode(keysym);
        QVERIFY(keycode != 0);

        if (!m_rival->canGrabKey(keycode, modifiers)) {
            // The window manager binds it (openbox does Alt+Tab, Alt+Escape and Alt+F4): the
            // lock cannot take it and must say so instead of claiming the key is blocked.
            const Status status = m_lock->set(which, true);
            QVERIFY(!status.ok());
            QVERIFY2(status.error().contains(name), qPrintable(status.error()));
            QVERIFY(m_lock->isOn(which));
            qInfo("%s is bound by another client of this display", qPrintable(name));
            return;
        }

        // Another combination of the same switch may be bound elsewhere; this one must be held.
        const Status status = m_lock->set(which, true);
        QVERIFY2(status.ok() || !status.error().contains(name), qPrintable(status.error()));
        QVERIFY(m_lock->isOn(which));
        QVERIFY(!m_rival->canGrabKey(keycode, modifiers));
        QVERIFY(!m_rival->canGrabKey(keycode, modifiers | NumLock | XCB_MOD_MASK_LOCK));

        const int before = m_lock->blockedCount();
        xdotool({QStringLiteral("key"), keys});
        WAIT_VERIFY(m_lock->blockedCount() > before);

        QVERIFY(m_lock->set(which, false).ok());
        QVERIFY(!m_lock->isOn(which));
        QVERIFY(m_rival->canGrabKey(keycode, modifiers));
        QVERIFY(m_rival->canGrabKey(keycode, modifiers | NumLock | XCB_MOD_MASK_LOCK));
    }

    void aReleasedCombinationIsFreeAtOnce()
    {
        // Switching off returns once the server has let go: another client asking right after
        // must get the combination. Repeated, because a release that is merely sent loses
        // that race only now and then.
        const xcb_keycode_t menu = m_rival->keycode(Menu);
        QVERIFY(menu != 0);
        if (!m_rival->canGrabKey(menu, 0) || !m_rival->canGrabRightButton(0)) {
            QSKIP("another client of this display holds the Menu key or the right button");
        }
        for (int i = 0; i < 200; ++i) {
            QVERIFY(m_lock->set(LockSwitch::noAppkey, true).ok());
            QVERIFY(m_lock->set(LockSwitch::noAppkey, false).ok());
            QVERIFY2(m_rival->canGrabKey(menu, 0), qPrintable(QStringLiteral("refused after release %1").arg(i + 1)));
            QVERIFY(m_lock->set(LockSwitch::noRButton, true).ok());
            QVERIFY(m_lock->set(LockSwitch::noRButton, false).ok());
            QVERIFY2(m_rival->canGrabRightButton(0), qPrintable(QStringLiteral("refused after release %1").arg(i + 1)));
        }
    }

    void aCombinationHeldElsewhereIsReportedAndTakenLater()
    {
        // The rival holds Ctrl+Escape first; once it lets go, switching on again takes it.
        const xcb_keycode_t escape = m_rival->keycode(Escape);
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        Freed<xcb_generic_error_t> error{xcb_request_check(c,
            xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_CONTROL, escape, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC))};
        QVERIFY(!error);

        Status status = m_lock->set(LockSwitch::noCtrlEsc, true);
        QVERIFY(!status.ok());
        QVERIFY2(status.error().contains(QLatin1String("Ctrl+Escape")), qPrintable(status.error()));
        QVERIFY(m_lock->isOn(LockSwitch::noCtrlEsc));

        xcb_disconnect(c); // lets its grabs go
        WAIT_VERIFY(m_lock->set(LockSwitch::noCtrlEsc, true).ok());
        QVERIFY(!m_rival->canGrabKey(escape, XCB_MOD_MASK_CONTROL));
    }

    void rightButtonIsCaughtOverOtherWindowsToo()
    {
        const xcb_window_t window = m_rival->createWindow();
        QVERIFY(window != XCB_NONE);
        WAIT_VERIFY(m_rival->exposed());
        const QPoint at = m_rival->centre();
        // Not --sync: xdotool waits for motion that never comes when the pointer is there already.
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        WAIT_COMPARE(m_rival->pointer(), at);

        // Off: the window under the pointer gets the click.
        QVERIFY(m_rival->canGrabRightButton(0));
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        WAIT_COMPARE(m_rival->clicks(), 1);

        // On: the lock holds the button and the click never reaches the window.
        const Status status = m_lock->set(LockSwitch::noRButton, true);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QVERIFY(!m_rival->canGrabRightButton(0));
        QVERIFY(!m_rival->canGrabRightButton(XCB_MOD_MASK_CONTROL));
        const int before = m_lock->blockedCount();
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        WAIT_VERIFY(m_lock->blockedCount() > before);
        // The left button is not the lock's business.
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        WAIT_COMPARE(m_rival->clicks(), 2);
        QCOMPARE(m_lock->blockedCount(), before + 1);

        // Off again (as while the customer has credit): released.
        QVERIFY(m_lock->set(LockSwitch::noRButton, false).ok());
        QVERIFY(m_rival->canGrabRightButton(0));
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        WAIT_COMPARE(m_rival->clicks(), 3);
    }

    void switchesWithoutAGrabAreRemembered_data()
    {
        QTest::addColumn<LockSwitch>("which");
        for (LockSwitch which : {LockSwitch::ReplaceStartmenu, LockSwitch::noDesktop, LockSwitch::noStartbutton,
                 LockSwitch::noTaskbar, LockSwitch::noTaskTray, LockSwitch::noTaskLinks}) {
            QTest::newRow(lockSwitchName(which)) << which;
        }
    }
    void switchesWithoutAGrabAreRemembered()
    {
        QFETCH(LockSwitch, which);
        QVERIFY(!m_lock->isOn(which));
        QVERIFY(m_lock->set(which, true).ok());
        QVERIFY(m_lock->isOn(which));
        QVERIFY(m_lock->set(which, false).ok());
        QVERIFY(!m_lock->isOn(which));
    }
};

QTEST_GUILESS_MAIN(TestX11DesktopLock)
#include "tst_x11_desktoplock.moc"
