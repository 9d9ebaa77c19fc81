#include "platform/linux/X11DesktopLock.h"

#include "platform/linux/XcbSupport.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcLock, "tavolin.x11.lock")

namespace tavolin {

namespace {

using xcb::Owned;

// Key symbols (X11 keysymdef) of the blocked keys and of the modifiers looked up.
namespace keysym {
constexpr uint32_t Tab = 0xff09;
constexpr uint32_t Return = 0xff0d;
constexpr uint32_t ScrollLock = 0xff14;
constexpr uint32_t Escape = 0xff1b;
constexpr uint32_t Menu = 0xff67;
constexpr uint32_t NumLock = 0xff7f;
constexpr uint32_t F4 = 0xffc1;
constexpr uint32_t MetaL = 0xffe7;
constexpr uint32_t AltL = 0xffe9;
constexpr uint32_t AltR = 0xffea;
constexpr uint32_t SuperL = 0xffeb;
constexpr uint32_t SuperR = 0xffec;
} // namespace keysym

enum class Modifiers { Alt, AltShift, Control, Any };

struct Combination
{
    const char *name;
    uint32_t keysym; // 0 for the right button
    Modifiers modifiers;
};

QList<Combination> combinationsOf(LockSwitch which)
{
    switch (which) {
    case LockSwitch::noAltTab:
        return {{"Alt+Tab", keysym::Tab, Modifiers::Alt}, {"Alt+Shift+Tab", keysym::Tab, Modifiers::AltShift}};
    case LockSwitch::noAltEsc:
        return {{"Alt+Escape", keysym::Escape, Modifiers::Alt}};
    case LockSwitch::noCtrlEsc:
        return {{"Ctrl+Escape", keysym::Escape, Modifiers::Control}};
    case LockSwitch::noWinkeys:
        return {{"Super_L", keysym::SuperL, Modifiers::Any}, {"Super_R", keysym::SuperR, Modifiers::Any}};
    case LockSwitch::noAppkey:
        return {{"Menu", keysym::Menu, Modifiers::Any}};
    case LockSwitch::noAltF4:
        return {{"Alt+F4", keysym::F4, Modifiers::Alt}};
    case LockSwitch::noAltReturn:
        return {{"Alt+Return", keysym::Return, Modifiers::Alt}};
    case LockSwitch::noRButton:
        return {{"right button", 0, Modifiers::Any}};
    default:
        return {};
    }
}

struct Grab
{
    bool button = false;
    uint8_t code = 0; // keycode, or the button number
    uint16_t modifiers = 0;
};

} // namespace

class X11DesktopLock::Private
{
public:
    explicit Private(std::unique_ptr<xcb::Connection> connection)
        : conn(std::move(connection))
    { }

    xcb_connection_t *c() const { return conn->get(); }
    void readKeyboard();
    QList<Grab> grabsFor(const Combination &combination, QStringList *missing) const;
    Status take(LockSwitch which);
    void release(LockSwitch which);
    void readEvents();

    std::unique_ptr<xcb::Connection> conn;
    std::unique_ptr<QSocketNotifier> notifier;
    std::array<bool, LockSwitchCount> on{};
    std::array<QList<Grab>, LockSwitchCount> held;
    QHash<uint32_t, QList<uint8_t>> keycodes; // keysym -> every key that carries it
    uint16_t altMask = XCB_MOD_MASK_1;
    QList<uint16_t> lockMasks; // every combination of NumLock, CapsLock and ScrollLock
    int blocked = 0;
};

void X11DesktopLock::Private::readKeyboard()
{
    const xcb_setup_t *setup = xcb_get_setup(c());
    const auto mappingCookie =
        xcb_get_keyboard_mapping(c(), setup->min_keycode, setup->max_keycode - setup->min_keycode + 1);
    const auto modifierCookie = xcb_get_modifier_mapping(c());
    Owned<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(c(), mappingCookie, nullptr));
    Owned<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(c(), modifierCookie, nullptr));

    keycodes.clear();
    QHash<uint8_t, QList<uint32_t>> symbolsOf;
    if (mapping && mapping->keysyms_per_keycode > 0) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perKey = mapping->keysyms_per_keycode;
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        for (int i = 0; i < count; ++i) {
            const uint32_t symbol = symbols[i];
            const auto keycode = static_cast<uint8_t>(setup->min_keycode + i / perKey);
            if (symbol == 0) {
                continue;
            }
            if (!keycodes[symbol].contains(keycode)) {
                keycodes[symbol].append(keycode);
            }
            symbolsOf[keycode].append(symbol);
        }
    }

    // Which of the eight modifier bits carry Alt, NumLock and ScrollLock on this keyboard.
    altMask = 0;
    uint16_t numLock = 0;
    uint16_t scrollLock = 0;
    if (modifiers) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        for (int m = 0; m < 8; ++m) {
            for (int k = 0; k < perModifier; ++k) {
                const QList<uint32_t> symbols = symbolsOf.value(codes[m * perModifier + k]);
                const auto bit = static_cast<uint16_t>(1 << m);
                if (symbols.contains(keysym::AltL) || symbols.contains(keysym::AltR) ||
                    symbols.contains(keysym::MetaL)) {
                    altMask = altMask ? altMask : bit;
                }
                if (symbols.contains(keysym::NumLock)) {
                    numLock = bit;
                }
                if (symbols.contains(keysym::ScrollLock)) {
                    scrollLock = bit;
                }
            }
        }
    }
    if (altMask == 0) {
        altMask = XCB_MOD_MASK_1;
    }
    lockMasks = {0};
    for (uint16_t mask : {uint16_t(XCB_MOD_MASK_LOCK), numLock, scrollLock}) {
        if (mask == 0 || mask == altMask) {
            continue;
        }
        const QList<uint16_t> before = lockMasks;
        for (uint16_t m : before) {
            if (!lockMasks.contains(m | mask)) {
                lockMasks.append(m | mask);
            }
        }
    }
}

QList<Grab> X11DesktopLock::Private::grabsFor(const Combination &combination, QStringList *missing) const
{
    QList<Grab> grabs;
    if (combination.keysym == 0) {
        grabs.append({true, 3, uint16_t(XCB_MOD_MASK_ANY)});
        return grabs;
    }
    const QList<uint8_t> codes = keycodes.value(combination.keysym);
    if (codes.isEmpty()) {
        missing->append(QLatin1String(combination.name));
    }
    for (uint8_t code : codes) {
        if (combination.modifiers == Modifiers::Any) {
            grabs.append({false, code, uint16_t(XCB_MOD_MASK_ANY)});
            continue;
        }
        uint16_t base = XCB_MOD_MASK_CONTROL;
        if (combination.modifiers == Modifiers::Alt) {
            base = altMask;
        } else if (combination.modifiers == Modifiers::AltShift) {
            base = altMask | XCB_MOD_MASK_SHIFT;
        }
        for (uint16_t locks : lockMasks) {
            grabs.append({false, code, uint16_t(base | locks)});
        }
    }
    return grabs;
}

Status X11DesktopLock::Private::take(LockSwitch which)
{
    QList<Grab> &mine = held.at(int(which));
    struct Pending
    {
        Grab grab;
        const char *name;
        xcb_void_cookie_t cookie;
    };
    QList<Pending> pending;
    QStringList missing;
    const xcb_window_t root = conn->root();
    for (const Combination &combination : combinationsOf(which)) {
        for (const Grab &grab : grabsFor(combination, &missing)) {
            const bool already = std::any_of(mine.cbegin(), mine.cend(), [&](const Grab &g) {
                return g.button == grab.button && g.code == grab.code && g.modifiers == grab.modifiers;
            });
            if (already) {
                continue;
            }
            const xcb_void_cookie_t cookie = grab.button
                ? xcb_grab_button_checked(c(), 0, root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, grab.code, grab.modifiers)
                : xcb_grab_key_checked(
                      c(), 0, root, grab.modifiers, grab.code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            pending.append({grab, combination.name, cookie});
        }
    }
    QStringList taken;
    QStringList failed;
    for (const Pending &p : pending) {
        Owned<xcb_generic_error_t> error(xcb_request_check(c(), p.cookie));
        if (!error) {
            mine.append(p.grab);
            continue;
        }
        const QString name = QLatin1String(p.name);
        if (error->error_code == XCB_ACCESS) {
            if (!taken.contains(name)) {
                taken.append(name);
            }
        } else if (!failed.contains(name)) {
            failed.append(name);
            qCWarning(lcLock).noquote() << lockSwitchName(which) << name << xcb::errorText(error.get());
        }
    }
    readEvents();

    QStringList problems;
    if (!taken.isEmpty()) {
        problems.append(QLatin1String("held by another X client (the window manager binds it?): ") +
            taken.join(QLatin1String(", ")));
    }
    if (!failed.isEmpty()) {
        problems.append(QLatin1String("cannot grab ") + failed.join(QLatin1String(", ")));
    }
    if (!missing.isEmpty()) {
        qCInfo(lcLock) << lockSwitchName(which) << "no key on this keyboard for" << missing.join(QLatin1String(", "));
    }
    if (conn->broken()) {
        problems.append(QStringLiteral("the connection to the X display is lost"));
    }
    if (!problems.isEmpty()) {
        const QString text =
            QLatin1String(lockSwitchName(which)) + QLatin1String(": ") + problems.join(QLatin1String("; "));
        qCWarning(lcLock).noquote() << text;
        return Status::failure(text);
    }
    return {};
}

void X11DesktopLock::Private::release(LockSwitch which)
{
    const xcb_window_t root = conn->root();
    QList<xcb_void_cookie_t> cookies;
    for (const Grab &grab : held.at(int(which))) {
        cookies.append(grab.button ? xcb_ungrab_button_checked(c(), grab.code, root, grab.modifiers)
                                   : xcb_ungrab_key_checked(c(), grab.code, root, grab.modifiers));
    }
    held.at(int(which)).clear();
    // Checked, so that the server has let go before this returns: the server serves clients in
    // no set order, and another client asking at once for a combination that was merely sent
    // away would be refused it.
    for (const xcb_void_cookie_t cookie : cookies) {
        Owned<xcb_generic_error_t> error(xcb_request_check(c(), cookie));
        if (error) {
            qCWarning(lcLock) << lockSwitchName(which) << "cannot let go:" << xcb::errorText(error.get());
        }
    }
}

void X11DesktopLock::Private::readEvents()
{
    while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(c())}) {
        switch (event->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
            ++blocked;
            qCDebug(lcLock) << "dropped key" << key->detail << "with modifiers" << Qt::hex << key->state;
            break;
        }
        case XCB_BUTTON_PRESS:
            ++blocked;
            qCDebug(lcLock) << "dropped a right click";
            break;
        case XCB_MAPPING_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_mapping_notify_event_t *>(event.get());
            if (change->request == XCB_MAPPING_POINTER) {
                break;
            }
            // Another keyboard layout: the same keys may sit on other keycodes now.
            qCInfo(lcLock) << "keyboard mapping changed; taking the grabs again";
            for (int i = 0; i < LockSwitchCount; ++i) {
                release(LockSwitch(i));
            }
            readKeyboard();
            for (int i = 0; i < LockSwitchCount; ++i) {
                if (on.at(i)) {
                    // A grab that fails now is logged by take(); nobody is waiting for the answer.
                    [[maybe_unused]] const Status retaken = take(LockSwitch(i));
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

Result<std::unique_ptr<X11DesktopLock>> X11DesktopLock::open(const QByteArray &displayName)
{
    auto connection = xcb::Connection::open(displayName);
    if (!connection) {
        return Result<std::unique_ptr<X11DesktopLock>>::failure(connection.error());
    }
    auto d = std::make_unique<Private>(std::move(connection.value()));
    d->readKeyboard();
    Private *p = d.get();
    d->notifier = std::make_unique<QSocketNotifier>(d->conn->fileDescriptor(), QSocketNotifier::Read);
    QObject::connect(d->notifier.get(), &QSocketNotifier::activated, d->notifier.get(), [p] {
        p->readEvents();
    });
    return std::unique_ptr<X11DesktopLock>(new X11DesktopLock(std::move(d)));
}

X11DesktopLock::X11DesktopLock(std::unique_ptr<Private> d)
    : m_d(std::move(d))
{ }

X11DesktopLock::~X11DesktopLock()
{
    // The notifier goes before the connection whose descriptor it watches.
    m_d->notifier.reset();
}

Status X11DesktopLock::set(LockSwitch which, bool on)
{
    const int i = int(which);
    if (i < 0 || i >= LockSwitchCount) {
        return Status::failure(QStringLiteral("unknown lock switch %1").arg(i));
    }
    const bool changed = m_d->on.at(i) != on;
    m_d->on.at(i) = on;
    if (combinationsOf(which).isEmpty()) {
        if (changed) {
            qCInfo(lcLock) << lockSwitchName(which) << (on ? "on" : "off") << "(nothing to hold on this desktop)";
        }
        return {};
    }
    if (!on) {
        m_d->release(which);
        m_d->readEvents();
        if (changed) {
            qCInfo(lcLock) << lockSwitchName(which) << "off";
        }
        return {};
    }
    Status status = m_d->take(which);
    if (changed && status) {
        qCInfo(lcLock) << lockSwitchName(which) << "on";
    }
    return status;
}

bool X11DesktopLock::isOn(LockSwitch which) const
{
    const int i = int(which);
    return i >= 0 && i < LockSwitchCount && m_d->on.at(i);
}

int X11DesktopLock::blockedCount() const
{
    return m_d->blocked;
}

} // namespace tavolin
