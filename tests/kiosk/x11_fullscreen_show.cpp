// A stand-in for the slide-show program in the x11 tests: one green window that asks the
// window manager for full screen, as a slide-show viewer does. It prints "shown" once the
// window is mapped and runs until it is ended. Its arguments (the show's file) are ignored.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

int main()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t state = intern(c, "_NET_WM_STATE");
    const xcb_atom_t fullscreen = intern(c, "_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t netName = intern(c, "_NET_WM_NAME");

    // Pure green, so a test can tell the show from anything above it.
    const uint32_t values[] = {0x00ff00u, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels,
        0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "Slide show stand-in";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, netName, utf8, 8, sizeof title - 1, title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, 1, &fullscreen);
    xcb_map_window(c, w);
    xcb_flush(c);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            std::printf("shown\n");
            std::fflush(stdout);
        }
        std::free(event);
    }
    return 0;
}
