// The lock-down on the test display with the real desktop lock: protecting takes the key and
// button grabs, and another client (a window manager, say) is refused them and never sees the
// keys until unprotecting. The display runs openbox with the kiosk's configuration, which binds
// no keys.
#include "admin/Proteccio.h"
#include "app/Terminal.h"
#include "platform/linux/FilePolicyStore.h"
#include "platform/linux/X11DesktopLock.h"
#include "support/Doubles.h"
#include "support/TestFolder.h"
#include "support/WaitFor.h"

#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace tavolin;
using namespace tavolin::test;

namespace {

constexpr uint32_t Tab = 0xff09, Return = 0xff0d, Escape = 0xff1b, Menu = 0xff67, SuperL = 0xffeb, SuperR = 0xffec,
                   F4 = 0xffc1;
constexpr uint16_t Alt = XCB_MOD_MASK_1, Control = XCB_MOD_MASK_CONTROL;

// Another X client that asks for the same grabs.
class Rival
{
public:
    Rival()
        : m_c(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
    { }
    ~Rival() { xcb_disconnect(m_c); }

    xcb_keycode_t keycode(uint32_t keysym) const
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(m_c,
            xcb_get_keyboard_mapping(m_c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping);
        for (int i = 0; i < count && !found; i += mapping->keysyms_per_keycode) {
            if (symbols[i] == keysym) {
                found = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
            }
        }
        std::free(mapping);
        return found;
    }

    bool canGrabKey(uint32_t keysym, uint16_t modifiers)
    {
        const xcb_keycode_t code = keycode(keysym);
        xcb_generic_error_t *error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 0, m_root, modifiers, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (!error) {
            std::free(xcb_request_check(m_c, xcb_ungrab_key_checked(m_c, code, m_root, modifiers)));
        }
        std::free(error);
        return !error;
    }

    bool canGrabRightButton()
    {
        xcb_generic_error_t *error = xcb_request_check(m_c,
            xcb_grab_button_checked(m_c, 0, m_root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 3, 0));
        if (!error) {
            std::free(xcb_request_check(m_c, xcb_ungrab_button_checked(m_c, 3, m_root, 0)));
        }
        std::free(error);
        return !error;
    }

    // Holds the grab, as a window manager binding the combination would.
    bool grabKey(uint32_t keysym, uint16_t modifiers)
    {
        xcb_generic_error_t *error = xcb_request_check(m_c,
            xcb_grab_key_checked(m_c, 0, m_root, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

    void ungrabKey(uint32_t keysym, uint16_t modifiers)
    {
        std::free(xcb_request_check(m_c, xcb_ungrab_key_checked(m_c, keycode(keysym), m_root, modifiers)));
    }

    // Key presses of `keysym` that reached this client since the last call.
    int keyPresses(uint32_t keysym)
    {
        const xcb_keycode_t code = keycode(keysym);
        int count = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t *>(event)->detail == code) {
                ++count;
            }
            std::free(event);
        }
        return count;
    }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_root;
};

} // namespace

class X11ProteccioTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void protectTakesTheFreeGrabsAndUnprotectLetsGo_data();
    void protectTakesTheFreeGrabsAndUnprotectLetsGo();
    void altTabReachesTheWindowManagerOnlyWhenUnprotected();
};

void X11ProteccioTest::protectTakesTheFreeGrabsAndUnprotectLetsGo_data()
{
    QTest::addColumn<uint>("keysym");
    QTest::addColumn<uint>("modifiers");

    QTest::newRow("Alt+Tab") << uint(Tab) << uint(Alt);
    QTest::newRow("Alt+Escape") << uint(Escape) << uint(Alt);
    QTest::newRow("Alt+F4") << uint(F4) << uint(Alt);
    QTest::newRow("Ctrl+Escape") << uint(Escape) << uint(Control);
    QTest::newRow("Super_L") << uint(SuperL) << 0u;
    QTest::newRow("Super_R") << uint(SuperR) << 0u;
    QTest::newRow("Menu") << uint(Menu) << 0u;
    QTest::newRow("Alt+Return") << uint(Return) << uint(Alt);
}

void X11ProteccioTest::protectTakesTheFreeGrabsAndUnprotectLetsGo()
{
    QFETCH(uint, keysym);
    QFETCH(uint, modifiers);

    TestFolder folder;
    TestPlatform test(folder);
    test.platform->policies = std::make_unique<FilePolicyStore>(folder.filePath(QStringLiteral("policies.ini")));
    auto lock = X11DesktopLock::open();
    QVERIFY2(lock, qPrintable(lock.error()));
    test.platform->lock = std::move(lock.value());
    Terminal terminal(folder.controllerFolder(), *test.platform);
    QVERIFY(proteccio::createPolicyKeys(*test.platform->policies));

    Rival rival;
    QVERIFY(rival.keycode(keysym) != 0);
    QVERIFY(rival.canGrabKey(keysym, uint16_t(modifiers)));

    SystemProtection protection(terminal);
    QVERIFY(protection.protect());
    QVERIFY(test.platform->lock->isOn(LockSwitch::noAltTab)); // set even where the grab is held elsewhere
    QVERIFY(!rival.canGrabKey(keysym, uint16_t(modifiers)));
    QVERIFY(!rival.canGrabRightButton());

    QVERIFY(protection.unprotect());
    QVERIFY(rival.canGrabKey(keysym, uint16_t(modifiers)));
    QVERIFY(rival.canGrabRightButton());
}

void X11ProteccioTest::altTabReachesTheWindowManagerOnlyWhenUnprotected()
{
    TestFolder folder;
    TestPlatform test(folder);
    test.platform->policies = std::make_unique<FilePolicyStore>(folder.filePath(QStringLiteral("policies.ini")));
    auto lock = X11DesktopLock::open();
    QVERIFY2(lock, qPrintable(lock.error()));
    auto *desktopLock = lock.value().get();
    test.platform->lock = std::move(lock.value());
    Terminal terminal(folder.controllerFolder(), *test.platform);
    QVERIFY(proteccio::createPolicyKeys(*test.platform->policies));
    SystemProtection protection(terminal);
    Rival windowManager;
    auto altTab = [] {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+Tab")}) == 0;
    };

    // Protected: the window manager cannot bind Alt+Tab, and the keys end with the lock.
    QVERIFY(protection.protect());
    QVERIFY(!windowManager.grabKey(Tab, Alt));
    const int blocked = desktopLock->blockedCount();
    QVERIFY(altTab());
    WAIT_VERIFY(desktopLock->blockedCount() > blocked);
    QCOMPARE(windowManager.keyPresses(Tab), 0);

    // Unprotected: the window manager binds it and gets it.
    QVERIFY(protection.unprotect());
    QVERIFY(windowManager.grabKey(Tab, Alt));
    auto release = qScopeGuard([&windowManager] {
        windowManager.ungrabKey(Tab, Alt);
    });
    const int blockedAfter = desktopLock->blockedCount();
    QVERIFY(altTab());
    int presses = 0;
    WAIT_VERIFY((presses += windowManager.keyPresses(Tab)) > 0);
    QCOMPARE(desktopLock->blockedCount(), blockedAfter);
}

QTEST_MAIN(X11ProteccioTest)
#include "tst_x11_proteccio.moc"
