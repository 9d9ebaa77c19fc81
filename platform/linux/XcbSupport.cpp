#include "platform/linux/XcbSupport.h"

namespace tavolin::xcb {

Result<std::unique_ptr<Connection>> Connection::open(const QByteArray &displayName)
{
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty()) {
        return Result<std::unique_ptr<Connection>>::failure(QStringLiteral("no X display: DISPLAY is not set"));
    }
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return Result<std::unique_ptr<Connection>>::failure(
            QStringLiteral("cannot connect to X display %1").arg(QString::fromLocal8Bit(name)));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        xcb_disconnect(c);
        return Result<std::unique_ptr<Connection>>::failure(
            QStringLiteral("X display %1 has no screen %2").arg(QString::fromLocal8Bit(name)).arg(screenNumber));
    }
    return std::unique_ptr<Connection>(new Connection(c, screenNumber, it.data));
}

Connection::Connection(xcb_connection_t *connection, int screenNumber, xcb_screen_t *screen)
    : m_connection(connection)
    , m_screenNumber(screenNumber)
    , m_screen(screen)
{ }

Connection::~Connection()
{
    xcb_disconnect(m_connection);
}

QList<xcb_atom_t> Connection::internAtoms(const QList<QByteArray> &names) const
{
    QList<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const QByteArray &name : names) {
        cookies.append(xcb_intern_atom(m_connection, 0, name.size(), name.constData()));
    }
    QList<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (const xcb_intern_atom_cookie_t &cookie : cookies) {
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
        atoms.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

void Connection::discardEvents() const
{
    while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) { }
}

QString errorText(const xcb_generic_error_t *error)
{
    if (!error) {
        return QStringLiteral("no reply");
    }
    static const char *const names[] = {"Success", "BadRequest", "BadValue", "BadWindow", "BadPixmap", "BadAtom",
        "BadCursor", "BadFont", "BadMatch", "BadDrawable", "BadAccess", "BadAlloc", "BadColor", "BadGC", "BadIDChoice",
        "BadName", "BadLength", "BadImplementation"};
    const int code = error->error_code;
    const QString name =
        code < int(std::size(names)) ? QString::fromLatin1(names[code]) : QStringLiteral("error %1").arg(code);
    return QStringLiteral("%1 (request %2, resource 0x%3)")
        .arg(name)
        .arg(error->major_code)
        .arg(error->resource_id, 0, 16);
}

} // namespace tavolin::xcb
