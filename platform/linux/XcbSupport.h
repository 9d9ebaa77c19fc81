#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tavolin::xcb {

// xcb replies, events and errors are malloc'ed and freed with free().
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template<typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// An owned connection to an X display and its default screen.
class Connection
{
public:
    // `displayName` empty means $DISPLAY. Fails when no display is reachable.
    static Result<std::unique_ptr<Connection>> open(const QByteArray &displayName = {});
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    xcb_connection_t *get() const { return m_connection; }
    int screenNumber() const { return m_screenNumber; }
    xcb_screen_t *screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    int fileDescriptor() const { return xcb_get_file_descriptor(m_connection); }
    bool broken() const { return xcb_connection_has_error(m_connection) != 0; }

    // Interns every name in one round trip; a name that fails gives XCB_ATOM_NONE.
    QList<xcb_atom_t> internAtoms(const QList<QByteArray> &names) const;

    // Reads and drops the events that have arrived so far.
    void discardEvents() const;

private:
    Connection(xcb_connection_t *connection, int screenNumber, xcb_screen_t *screen);

    xcb_connection_t *m_connection = nullptr;
    int m_screenNumber = 0;
    xcb_screen_t *m_screen = nullptr;
};

// A short description of an X error for the log.
QString errorText(const xcb_generic_error_t *error);

} // namespace tavolin::xcb
