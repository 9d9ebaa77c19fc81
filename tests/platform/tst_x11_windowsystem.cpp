// The X11 window system against the test display's openbox, with windows that the test
// creates on connections of its own.

#include "platform/WindowRules.h"
#include "platform/linux/X11WindowSystem.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

using namespace tavolin;

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// One X client of the test. With a pump, it destroys a window when asked to close it, as a
// well-behaved program does; without one it never answers.
class Client
{
public:
    struct Window
    {
        QByteArray netName; // _NET_WM_NAME, UTF-8
        QByteArray wmName; // WM_NAME, Latin-1
        bool polite = true; // lists WM_DELETE_WINDOW
        std::optional<uint32_t> claimedPid; // _NET_WM_PID
        bool map = true;
    };

    Client()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_protocols = intern(m_c, "WM_PROTOCOLS");
        m_delete = intern(m_c, "WM_DELETE_WINDOW");
        m_utf8 = intern(m_c, "UTF8_STRING");
        m_netName = intern(m_c, "_NET_WM_NAME");
        m_pid = intern(m_c, "_NET_WM_PID");
        m_state = intern(m_c, "_NET_WM_STATE");
    }

    ~Client()
    {
        if (m_pump.joinable()) {
            // Wake the pump with a message of our own.
            xcb_client_message_event_t quit{};
            quit.response_type = XCB_CLIENT_MESSAGE;
            quit.format = 32;
            quit.window = m_pumpWindow;
            quit.type = XCB_ATOM_NOTICE;
            xcb_send_event(m_c, 0, m_pumpWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&quit));
            xcb_flush(m_c);
            m_pump.join();
        }
        xcb_disconnect(m_c);
    }

    xcb_connection_t *connection() const { return m_c; }
    xcb_window_t root() const { return m_screen->root; }
    bool broken() const { return xcb_connection_has_error(m_c) != 0; }

    xcb_window_t create(const Window &options)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        const uint32_t values[] = {m_screen->white_pixel};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, 10, 10, 200, 100, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        if (!options.netName.isNull()) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_netName, m_utf8, 8, options.netName.size(),
                options.netName.constData());
        }
        if (!options.wmName.isNull()) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                options.wmName.size(), options.wmName.constData());
        }
        if (options.polite) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_protocols, XCB_ATOM_ATOM, 32, 1, &m_delete);
        }
        if (options.claimedPid) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, m_pid, XCB_ATOM_CARDINAL, 32, 1, &*options.claimedPid);
        }
        if (options.map) {
            xcb_map_window(m_c, w);
        }
        sync();
        return w;
    }

    // A round trip: the server has carried out every request sent before, so another client
    // sees their effect.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    void map(xcb_window_t w)
    {
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
    }

    // Asks the window manager to iconify `w`, as a minimise button does.
    void iconify(xcb_window_t w)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = intern(m_c, "WM_CHANGE_STATE");
        event.data.data32[0] = 3; // IconicState
        xcb_send_event(m_c, 0, m_screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&event));
        xcb_flush(m_c);
    }

    QList<xcb_atom_t> state(xcb_window_t w) const
    {
        QList<xcb_atom_t> atoms;
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, m_state, XCB_ATOM_ATOM, 0, 64), nullptr);
        if (reply) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
                atoms.append(data[i]);
            }
        }
        std::free(reply);
        return atoms;
    }

    bool exists(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        std::free(reply);
        return reply != nullptr;
    }

    // Answers WM_DELETE_WINDOW on a thread of its own: the close call blocks the test's thread.
    void startPump()
    {
        m_pumpWindow = create({.polite = false, .map = false});
        m_pump = std::thread([this] {
            while (xcb_generic_event_t *event = xcb_wait_for_event(m_c)) {
                bool quit = false;
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                    if (message->window == m_pumpWindow && message->type == XCB_ATOM_NOTICE) {
                        quit = true;
                    } else if (message->type == m_protocols && message->data.data32[0] == m_delete) {
                        ++m_deleteRequests;
                        xcb_destroy_window(m_c, message->window);
                        xcb_flush(m_c);
                    }
                }
                std::free(event);
                if (quit) {
                    break;
                }
            }
        });
    }

    int deleteRequests() const { return m_deleteRequests; }

private:
    xcb_connection_t *m_c;
    xcb_screen_t *m_screen;
    xcb_atom_t m_protocols, m_delete, m_utf8, m_netName, m_pid, m_state;
    xcb_window_t m_pumpWindow = XCB_NONE;
    std::thread m_pump;
    std::atomic<int> m_deleteRequests{0};
};

} // namespace

class TestX11WindowSystem : public QObject
{
    Q_OBJECT

private:
    std::optional<TopLevelWindow> find(xcb_window_t w) const
    {
        for (const TopLevelWindow &window : m_windows->topLevelWindows()) {
            if (window.id == w) {
                return window;
            }
        }
        return std::nullopt;
    }
    int position(xcb_window_t w) const
    {
        const QList<TopLevelWindow> windows = m_windows->topLevelWindows();
        for (int i = 0; i < windows.size(); ++i) {
            if (windows.at(i).id == w) {
                return i;
            }
        }
        return -1;
    }
    xcb_atom_t atom(const char *name) const { return intern(m_client->connection(), name); }

    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<Client> m_client;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs the test display");
        auto opened = X11WindowSystem::open();
        QVERIFY2(opened.ok(), qPrintable(opened.error()));
        m_windows = std::move(opened.value());
        m_client = std::make_unique<Client>();
    }

    void noDisplayIsAFailure()
    {
        auto opened = X11WindowSystem::open(":999");
        QVERIFY(!opened.ok());
        QVERIFY(!opened.error().isEmpty());
    }

    void listsTitlesVisibilityAndPids()
    {
        const xcb_window_t utf8 = m_client->create({.netName = "Ñandú — € chat", .wmName = "fallback"});
        // A Latin-1 WM_NAME only, and a false _NET_WM_PID: the server's word on the pid wins.
        const xcb_window_t latin1 = m_client->create({.wmName = "Caf\xe9 Internet", .claimedPid = 1});
        const xcb_window_t kept = m_client->create({.wmName = "  TAVOLIN  "});
        // The window manager lists a window a moment before it maps it.
        auto shown = [this](xcb_window_t w) {
            return find(w) && find(w)->visible;
        };
        WAIT_VERIFY(shown(utf8) && shown(latin1) && shown(kept));

        const qint64 ownPid = QCoreApplication::applicationPid();
        QCOMPARE(find(utf8)->title, QStringLiteral("Ñandú — € chat"));
        QCOMPARE(find(latin1)->title, QStringLiteral("Café Internet"));
        QCOMPARE(find(kept)->title, QStringLiteral("  TAVOLIN  "));
        QVERIFY(isKeptWindowTitle(find(kept)->title));
        for (xcb_window_t w : {utf8, latin1, kept}) {
            QCOMPARE(find(w)->pid, ownPid);
        }

        // A minimised window is unmapped by the window manager but stays its client, and stays
        // visible: the customer can bring it back.
        m_client->iconify(latin1);
        WAIT_VERIFY(m_client->state(latin1).contains(atom("_NET_WM_STATE_HIDDEN")));
        QVERIFY(find(latin1) && find(latin1)->visible);
        QVERIFY(find(utf8)->visible);

        for (xcb_window_t w : {utf8, latin1, kept}) {
            xcb_destroy_window(m_client->connection(), w);
        }
        xcb_flush(m_client->connection());
        WAIT_VERIFY(!find(utf8) && !find(latin1) && !find(kept));
    }

    void closeAsksAPoliteWindow()
    {
        Client polite;
        polite.startPump();
        const xcb_window_t w = polite.create({.wmName = "Solitaire"});
        WAIT_VERIFY(find(w));

        const Status status = m_windows->closeWindow(w, test::ProcessWaitMsecs);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        QCOMPARE(polite.deleteRequests(), 1);
        QVERIFY(!polite.exists(w));
        QVERIFY(!find(w));
    }

    void closeFailsWhenTheWindowStays()
    {
        Client deaf; // lists WM_DELETE_WINDOW but never reads its events
        const xcb_window_t w = deaf.create({.wmName = "Stubborn"});
        WAIT_VERIFY(find(w));

        const Status status = m_windows->closeWindow(w, 300);
        QVERIFY(!status.ok());
        QVERIFY(status.error().contains(QLatin1String("still there")));
        QVERIFY(find(w));
    }

    void closeWithoutTheProtocolGoesThroughTheWindowManager()
    {
        // openbox answers _NET_CLOSE_WINDOW for such a window by closing its client's
        // connection: this client is the test's own and holds nothing else.
        Client bare;
        const xcb_window_t w = bare.create({.wmName = "No protocols", .polite = false});
        WAIT_VERIFY(find(w));

        const Status status = m_windows->closeWindow(w, test::ProcessWaitMsecs);
        QVERIFY2(status.ok(), qPrintable(status.error()));
        // The window is gone; the window manager updates its client list a moment later.
        WAIT_VERIFY(!find(w));
    }

    void closeRefusesWhatIsNotATopLevelWindow()
    {
        QVERIFY(!m_windows->closeWindow(m_client->root(), 100).ok());
        QVERIFY(!m_windows->closeWindow(0, 100).ok());
        QVERIFY(!m_windows->closeWindow(quint64(1) << 40, 100).ok());
        // A window the window manager never managed (never mapped) is no top-level window.
        const xcb_window_t unmapped = m_client->create({.wmName = "Unmapped", .map = false});
        QVERIFY(!m_windows->closeWindow(unmapped, 100).ok());
        QVERIFY(m_client->exists(unmapped));
        // One that is gone already counts as closed.
        xcb_destroy_window(m_client->connection(), unmapped);
        m_client->sync();
        QVERIFY(m_windows->closeWindow(unmapped, 100).ok());
    }

    void raiseAndLowerChangeTheOrder()
    {
        const xcb_window_t bar = m_client->create({.wmName = "bar"});
        const xcb_window_t other = m_client->create({.wmName = "other"});
        WAIT_VERIFY(find(bar) && find(other));
        const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
        const xcb_atom_t below = atom("_NET_WM_STATE_BELOW");

        QVERIFY(m_windows->raise(bar, true).ok());
        WAIT_VERIFY(m_client->state(bar).contains(above));
        WAIT_COMPARE(position(bar), 0);
        // It stays on top when another window is raised.
        QVERIFY(m_windows->raise(other, false).ok());
        WAIT_COMPARE(position(other), 1);
        QCOMPARE(position(bar), 0);

        QVERIFY(m_windows->lower(bar).ok());
        WAIT_VERIFY(m_client->state(bar).contains(below));
        QVERIFY(!m_client->state(bar).contains(above));
        WAIT_COMPARE(position(bar), int(m_windows->topLevelWindows().size()) - 1);

        QVERIFY(m_windows->raise(bar, false).ok());
        WAIT_VERIFY(!m_client->state(bar).contains(below));
        WAIT_COMPARE(position(bar), 0);

        xcb_destroy_window(m_client->connection(), bar);
        xcb_destroy_window(m_client->connection(), other);
        xcb_flush(m_client->connection());
    }

    void hideFromTaskbarBeforeAndAfterMapping()
    {
        const xcb_atom_t skipTaskbar = atom("_NET_WM_STATE_SKIP_TASKBAR");
        const xcb_atom_t skipPager = atom("_NET_WM_STATE_SKIP_PAGER");

        const xcb_window_t shown = m_client->create({.wmName = "shown"});
        WAIT_VERIFY(find(shown));
        QVERIFY(m_windows->hideFromTaskbar(shown).ok());
        WAIT_VERIFY(m_client->state(shown).contains(skipTaskbar));
        QVERIFY(m_client->state(shown).contains(skipPager));

        // The controller's hidden main window: the state is set before the window manager sees it.
        const xcb_window_t hidden = m_client->create({.wmName = "hidden", .map = false});
        QVERIFY(m_windows->hideFromTaskbar(hidden).ok());
        QVERIFY(m_client->state(hidden).contains(skipTaskbar));
        m_client->map(hidden);
        WAIT_VERIFY(find(hidden));
        QVERIFY(m_client->state(hidden).contains(skipTaskbar));
        QVERIFY(m_client->state(hidden).contains(skipPager));

        QVERIFY(!m_windows->hideFromTaskbar(0).ok());
        xcb_destroy_window(m_client->connection(), shown);
        xcb_destroy_window(m_client->connection(), hidden);
        xcb_flush(m_client->connection());
    }
};

QTEST_GUILESS_MAIN(TestX11WindowSystem)
#include "tst_x11_windowsystem.moc"
