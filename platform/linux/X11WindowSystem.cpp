#include "platform/linux/X11WindowSystem.h"

#include "platform/linux/XcbSupport.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <xcb/res.h>
#include <xcb/xcb_ewmh.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

Q_LOGGING_CATEGORY(lcWindows, "tavolin.x11.windows")

namespace tavolin {

namespace {

using xcb::Owned;

// Longest title read, in 32-bit units: longer titles are cut.
constexpr uint32_t TitleLongs = 2048;

// _NET_WM_STATE client message actions.
constexpr uint32_t StateRemove = 0;
constexpr uint32_t StateAdd = 1;
// Source indication of a pager or a direct user action, which window managers obey.
constexpr uint32_t SourcePager = 2;

std::optional<xcb_window_t> windowId(quint64 id)
{
    if (id == 0 || id > 0xffffffffu) {
        return std::nullopt;
    }
    return static_cast<xcb_window_t>(id);
}

QList<uint32_t> cardinals(const xcb_get_property_reply_t *reply)
{
    QList<uint32_t> values;
    if (!reply || reply->format != 32) {
        return values;
    }
    const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    values.reserve(count);
    for (int i = 0; i < count; ++i) {
        values.append(data[i]);
    }
    return values;
}

} // namespace

class X11WindowSystem::Private
{
public:
    explicit Private(std::unique_ptr<xcb::Connection> connection)
        : conn(std::move(connection))
    { }
    ~Private() { xcb_ewmh_connection_wipe(&ewmh); }

    Status init();
    xcb_connection_t *c() const { return conn->get(); }

    // The window manager's clients, bottom of the stack first when the stacking list is there.
    QList<xcb_window_t> clients() const;
    bool isClient(xcb_window_t window) const { return clients().contains(window); }

    QList<xcb_atom_t> wmState(xcb_window_t window) const;
    void sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data) const;
    // Changes _NET_WM_STATE: by message to the window manager for a managed window, else in
    // the property itself (the window manager reads it when the window is mapped).
    Status changeState(
        xcb_window_t window, bool managed, const QList<xcb_atom_t> &add, const QList<xcb_atom_t> &remove) const;
    Status restack(xcb_window_t window, bool managed, uint32_t detail) const;
    Status checkConnection() const;

    std::unique_ptr<xcb::Connection> conn;
    xcb_ewmh_connection_t ewmh{};
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    bool hasResourceIds = false;
    mutable bool warnedNoWindowManager = false;
};

Status X11WindowSystem::Private::init()
{
    xcb_intern_atom_cookie_t *cookies = xcb_ewmh_init_atoms(c(), &ewmh);
    if (!xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr)) {
        return Status::failure(QStringLiteral("cannot intern the EWMH atoms"));
    }
    wmDeleteWindow = conn->internAtoms({QByteArrayLiteral("WM_DELETE_WINDOW")}).value(0);

    // Client-id queries need X-Resource 1.2.
    const xcb_query_extension_reply_t *res = xcb_get_extension_data(c(), &xcb_res_id);
    if (res && res->present) {
        Owned<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(c(), xcb_res_query_version(c(), 1, 2), nullptr));
        hasResourceIds =
            version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    if (!hasResourceIds) {
        qCInfo(lcWindows) << "the X server cannot name the client of a window; using _NET_WM_PID only";
    }
    return checkConnection();
}

Status X11WindowSystem::Private::checkConnection() const
{
    if (conn->broken()) {
        return Status::failure(QStringLiteral("the connection to the X display is lost"));
    }
    return {};
}

QList<xcb_window_t> X11WindowSystem::Private::clients() const
{
    const auto stackingCookie =
        xcb_get_property(c(), 0, conn->root(), ewmh._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 0, 0x10000);
    const auto listCookie = xcb_get_property(c(), 0, conn->root(), ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 0x10000);
    Owned<xcb_get_property_reply_t> stacking(xcb_get_property_reply(c(), stackingCookie, nullptr));
    Owned<xcb_get_property_reply_t> list(xcb_get_property_reply(c(), listCookie, nullptr));
    if (stacking && stacking->type == XCB_ATOM_WINDOW) {
        return cardinals(stacking.get());
    }
    if (list && list->type == XCB_ATOM_WINDOW) {
        return cardinals(list.get());
    }
    if (!warnedNoWindowManager) {
        warnedNoWindowManager = true;
        qCWarning(lcWindows) << "no EWMH window manager publishes a client list: no windows are seen";
    }
    return {};
}

QList<xcb_atom_t> X11WindowSystem::Private::wmState(xcb_window_t window) const
{
    Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c(), xcb_get_property(c(), 0, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 1024), nullptr));
    return cardinals(reply.get());
}

void X11WindowSystem::Private::sendToRoot(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data.data(), sizeof(event.data.data32));
    xcb_send_event(c(), 0, conn->root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

Status X11WindowSystem::Private::changeState(
    xcb_window_t window, bool managed, const QList<xcb_atom_t> &add, const QList<xcb_atom_t> &remove) const
{
    if (managed) {
        // One message carries at most two properties.
        for (qsizetype i = 0; i < remove.size(); i += 2) {
            sendToRoot(window, ewmh._NET_WM_STATE,
                {StateRemove, remove.at(i), i + 1 < remove.size() ? remove.at(i + 1) : 0, SourcePager, 0});
        }
        for (qsizetype i = 0; i < add.size(); i += 2) {
            sendToRoot(window, ewmh._NET_WM_STATE,
                {StateAdd, add.at(i), i + 1 < add.size() ? add.at(i + 1) : 0, SourcePager, 0});
        }
        xcb_flush(c());
        return checkConnection();
    }
    QList<xcb_atom_t> state = wmState(window);
    state.removeIf([&](xcb_atom_t atom) {
        return remove.contains(atom);
    });
    for (xcb_atom_t atom : add) {
        if (!state.contains(atom)) {
            state.append(atom);
        }
    }
    Owned<xcb_generic_error_t> error(xcb_request_check(c(),
        xcb_change_property_checked(c(), XCB_PROP_MODE_REPLACE, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 32,
            state.size(), state.constData())));
    if (error) {
        return Status::failure(QStringLiteral("cannot set the state of window 0x%1: %2")
                                   .arg(window, 0, 16)
                                   .arg(xcb::errorText(error.get())));
    }
    return {};
}

Status X11WindowSystem::Private::restack(xcb_window_t window, bool managed, uint32_t detail) const
{
    if (managed) {
        sendToRoot(window, ewmh._NET_RESTACK_WINDOW, {SourcePager, XCB_NONE, detail, 0, 0});
        xcb_flush(c());
        return checkConnection();
    }
    const uint32_t values[] = {detail};
    Owned<xcb_generic_error_t> error(
        xcb_request_check(c(), xcb_configure_window_checked(c(), window, XCB_CONFIG_WINDOW_STACK_MODE, values)));
    if (error) {
        return Status::failure(
            QStringLiteral("cannot restack window 0x%1: %2").arg(window, 0, 16).arg(xcb::errorText(error.get())));
    }
    return {};
}

Result<std::unique_ptr<X11WindowSystem>> X11WindowSystem::open(const QByteArray &displayName)
{
    auto connection = xcb::Connection::open(displayName);
    if (!connection) {
        return Result<std::unique_ptr<X11WindowSystem>>::failure(connection.error());
    }
    auto d = std::make_unique<Private>(std::move(connection.value()));
    if (Status status = d->init(); !status) {
        return Result<std::unique_ptr<X11WindowSystem>>::failure(status.error());
    }
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(std::move(d)));
}

X11WindowSystem::X11WindowSystem(std::unique_ptr<Private> d)
    : m_d(std::move(d))
{ }

X11WindowSystem::~X11WindowSystem() = default;

QList<TopLevelWindow> X11WindowSystem::topLevelWindows() const
{
    xcb_connection_t *c = m_d->c();
    if (m_d->conn->broken()) {
        qCWarning(lcWindows) << "the connection to the X display is lost";
        return {};
    }
    m_d->conn->discardEvents();
    QList<xcb_window_t> windows = m_d->clients();
    std::reverse(windows.begin(), windows.end());

    // Every request goes out before the first reply is read: one round trip for all windows.
    struct Pending
    {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t netName;
        xcb_get_property_cookie_t name;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t pid;
        std::optional<xcb_res_query_client_ids_cookie_t> clientIds;
    };
    const xcb_ewmh_connection_t &ewmh = m_d->ewmh;
    QList<Pending> pending;
    pending.reserve(windows.size());
    for (xcb_window_t w : windows) {
        Pending p{w, xcb_get_window_attributes(c, w),
            xcb_get_property(c, 0, w, ewmh._NET_WM_NAME, ewmh.UTF8_STRING, 0, TitleLongs),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, TitleLongs),
            xcb_get_property(c, 0, w, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 1024),
            xcb_get_property(c, 0, w, ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1), std::nullopt};
        if (m_d->hasResourceIds) {
            const xcb_res_client_id_spec_t owner{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            p.clientIds = xcb_res_query_client_ids(c, 1, &owner);
        }
        pending.append(p);
    }

    QList<TopLevelWindow> result;
    result.reserve(pending.size());
    for (const Pending &p : pending) {
        Owned<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        Owned<xcb_get_property_reply_t> netName(xcb_get_property_reply(c, p.netName, nullptr));
        Owned<xcb_get_property_reply_t> name(xcb_get_property_reply(c, p.name, nullptr));
        Owned<xcb_get_property_reply_t> state(xcb_get_property_reply(c, p.state, nullptr));
        Owned<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, p.pid, nullptr));
        Owned<xcb_res_query_client_ids_reply_t> clientIds(
            p.clientIds ? xcb_res_query_client_ids_reply(c, *p.clientIds, nullptr) : nullptr);
        if (!attributes) {
            continue; // destroyed since the client list was read
        }
        TopLevelWindow window;
        window.id = p.window;
        if (netName && netName->type == ewmh.UTF8_STRING && netName->format == 8) {
            window.title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(netName.get())),
                xcb_get_property_value_length(netName.get()));
        } else if (name && name->format == 8) {
            const auto *text = static_cast<const char *>(xcb_get_property_value(name.get()));
            const int length = xcb_get_property_value_length(name.get());
            // WM_NAME is Latin-1 (STRING); some clients put UTF-8 there with its own type.
            window.title =
                name->type == ewmh.UTF8_STRING ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length);
        }
        // Visible as a desktop user means it: shown, or minimised (the window manager unmaps a
        // minimised window but keeps it as its client). Only a window that is neither is hidden.
        window.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE ||
            cardinals(state.get()).contains(ewmh._NET_WM_STATE_HIDDEN);
        // The server knows which process holds the connection; _NET_WM_PID is the client's own claim.
        if (clientIds) {
            xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(clientIds.get());
            for (; it.rem > 0; xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 1) {
                    window.pid = *xcb_res_client_id_value_value(it.data);
                    break;
                }
            }
        }
        if (window.pid == 0) {
            window.pid = cardinals(pid.get()).value(0);
        }
        result.append(window);
    }
    return result;
}

Status X11WindowSystem::closeWindow(quint64 id, int timeoutMsecs)
{
    const auto window = windowId(id);
    if (!window || *window == m_d->conn->root()) {
        return Status::failure(QStringLiteral("0x%1 is not a top-level window").arg(id, 0, 16));
    }
    if (Status status = m_d->checkConnection(); !status) {
        return status;
    }
    xcb_connection_t *c = m_d->c();
    const xcb_window_t root = m_d->conn->root();
    m_d->conn->discardEvents();

    // Watch the window's end before asking, so that a quick close is not missed.
    const uint32_t structure[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    Owned<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_change_window_attributes_checked(c, *window, XCB_CW_EVENT_MASK, structure)));
    if (error) {
        return {}; // no such window any more
    }
    const uint32_t noEvents[] = {XCB_EVENT_MASK_NO_EVENT};
    auto stopWatching = [&] {
        xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, noEvents);
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, noEvents);
        xcb_flush(c);
        m_d->conn->discardEvents();
    };

    const auto protocolsCookie = xcb_get_property(c, 0, *window, m_d->ewmh.WM_PROTOCOLS, XCB_ATOM_ATOM, 0, 64);
    const bool managed = m_d->isClient(*window);
    Owned<xcb_get_property_reply_t> protocols(xcb_get_property_reply(c, protocolsCookie, nullptr));
    if (!managed) {
        stopWatching();
        return Status::failure(QStringLiteral("0x%1 is not a top-level window").arg(id, 0, 16));
    }
    const bool polite =
        m_d->wmDeleteWindow != XCB_ATOM_NONE && cardinals(protocols.get()).contains(m_d->wmDeleteWindow);

    // The client list changes when the window is withdrawn rather than destroyed.
    const uint32_t propertyChanges[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, propertyChanges);
    if (polite) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = *window;
        event.type = m_d->ewmh.WM_PROTOCOLS;
        event.data.data32[0] = m_d->wmDeleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    } else {
        m_d->sendToRoot(*window, m_d->ewmh._NET_CLOSE_WINDOW, {XCB_CURRENT_TIME, SourcePager, 0, 0, 0});
    }
    xcb_flush(c);
    qCDebug(lcWindows).noquote() << QStringLiteral("window 0x%1 asked to close%2")
                                        .arg(*window, 0, 16)
                                        .arg(polite ? QString() : QStringLiteral(" through the window manager"));

    const QDeadlineTimer deadline(std::max(timeoutMsecs, 0));
    bool gone = false;
    while (!gone) {
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_DESTROY_NOTIFY &&
                reinterpret_cast<xcb_destroy_notify_event_t *>(event.get())->window == *window) {
                gone = true;
            } else if (type == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t *>(event.get())->atom == m_d->ewmh._NET_CLIENT_LIST &&
                !m_d->isClient(*window)) {
                gone = true;
            }
        }
        if (gone || m_d->conn->broken() || deadline.hasExpired()) {
            break;
        }
        pollfd fd{m_d->conn->fileDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    if (!gone && !m_d->conn->broken()) {
        gone = !m_d->isClient(*window);
    }
    if (!gone) {
        stopWatching();
        return Status::failure(
            QStringLiteral("window 0x%1 is still there after %2 ms").arg(id, 0, 16).arg(timeoutMsecs));
    }
    // The window may live on withdrawn; stop hearing about it.
    xcb_change_window_attributes(c, *window, XCB_CW_EVENT_MASK, noEvents);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, noEvents);
    xcb_flush(c);
    return m_d->checkConnection();
}

Status X11WindowSystem::raise(quint64 id, bool alwaysOnTop)
{
    const auto window = windowId(id);
    if (!window) {
        return Status::failure(QStringLiteral("0x%1 is not a window").arg(id, 0, 16));
    }
    const xcb_ewmh_connection_t &ewmh = m_d->ewmh;
    const bool managed = m_d->isClient(*window);
    Status status = alwaysOnTop
        ? m_d->changeState(*window, managed, {ewmh._NET_WM_STATE_ABOVE}, {ewmh._NET_WM_STATE_BELOW})
        : m_d->changeState(*window, managed, {}, {ewmh._NET_WM_STATE_ABOVE, ewmh._NET_WM_STATE_BELOW});
    if (!status) {
        return status;
    }
    return m_d->restack(*window, managed, XCB_STACK_MODE_ABOVE);
}

Status X11WindowSystem::lower(quint64 id)
{
    const auto window = windowId(id);
    if (!window) {
        return Status::failure(QStringLiteral("0x%1 is not a window").arg(id, 0, 16));
    }
    const xcb_ewmh_connection_t &ewmh = m_d->ewmh;
    const bool managed = m_d->isClient(*window);
    if (Status status = m_d->changeState(*window, managed, {ewmh._NET_WM_STATE_BELOW}, {ewmh._NET_WM_STATE_ABOVE});
        !status) {
        return status;
    }
    return m_d->restack(*window, managed, XCB_STACK_MODE_BELOW);
}

Status X11WindowSystem::hideFromTaskbar(quint64 id)
{
    const auto window = windowId(id);
    if (!window) {
        return Status::failure(QStringLiteral("0x%1 is not a window").arg(id, 0, 16));
    }
    return m_d->changeState(*window, m_d->isClient(*window),
        {m_d->ewmh._NET_WM_STATE_SKIP_TASKBAR, m_d->ewmh._NET_WM_STATE_SKIP_PAGER}, {});
}

bool X11WindowSystem::isViewable(quint64 id) const
{
    const auto window = windowId(id);
    if (!window) {
        return false;
    }
    xcb_connection_t *c = m_d->c();
    const Owned<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace tavolin
