// A small X program for the session-end test: it shows the windows named on its command line
// and reports every close request it gets.
//
// Arguments: KIND:TITLE, one per window, where KIND is
//   polite  takes part in WM_DELETE_WINDOW and destroys the window when asked;
//   deaf    takes part in WM_DELETE_WINDOW but never closes the window;
//   hidden  polite, but never mapped (a program's hidden window);
//   minimised  polite, mapped and then minimised through the window manager.
// Standard output: "ready" once every window is created and mapped, then "asked TITLE" for
// every close request. It runs until it is ended or its display goes away.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Window
{
    std::string title;
    bool polite = true;
    bool minimise = false;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char **argv)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern(c, "WM_DELETE_WINDOW");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t netName = intern(c, "_NET_WM_NAME");

    std::map<xcb_window_t, Window> windows;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t colon = arg.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "expected KIND:TITLE, got %s\n", argv[i]);
            return 2;
        }
        const std::string kind = arg.substr(0, colon);
        const Window window{arg.substr(colon + 1), kind != "deaf", kind == "minimised"};
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 20 * i, 20 * i, 240, 120, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, window.title.size(), window.title.data());
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, utf8, 8, window.title.size(), window.title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        if (kind != "hidden") {
            xcb_map_window(c, w);
        }
        windows[w] = window;
    }
    // A window is minimised once the window manager has shown it (ICCCM WM_CHANGE_STATE), and
    // counts as such once the window manager has unmapped it again.
    int minimising = 0;
    for (const auto &[w, window] : windows) {
        minimising += window.minimise ? 1 : 0;
    }
    const xcb_atom_t changeState = intern(c, "WM_CHANGE_STATE");
    xcb_flush(c);
    while (minimising > 0) {
        xcb_generic_event_t *event = xcb_wait_for_event(c);
        if (!event) {
            return 1;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
            if (windows.count(w) && windows[w].minimise) {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                message.format = 32;
                message.window = w;
                message.type = changeState;
                message.data.data32[0] = 3; // IconicState
                xcb_send_event(c, 0, screen->root,
                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                    reinterpret_cast<const char *>(&message));
                xcb_flush(c);
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            const xcb_window_t w = reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
            if (windows.count(w) && windows[w].minimise) {
                --minimising;
            }
        }
        std::free(event);
    }
    // A round trip: everything above has reached the server.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            const auto found = windows.find(message->window);
            if (message->type == protocols && message->data.data32[0] == deleteWindow && found != windows.end()) {
                std::printf("asked %s\n", found->second.title.c_str());
                std::fflush(stdout);
                if (found->second.polite) {
                    xcb_destroy_window(c, message->window);
                    xcb_flush(c);
                }
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
