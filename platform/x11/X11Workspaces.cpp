#include "platform/x11/X11Workspaces.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace kvf::platform {
namespace {

constexpr unsigned long kAllWorkspaces = 0xFFFFFFFFUL;
constexpr long kSourcePager = 2; // the request stands for a direct user action

// X errors on windows that vanish between two requests are expected; they must not end the program.
// Qt installs its own handler on its Xlib connection, so ours is set only around our own requests.
class IgnoreErrors
{
public:
    IgnoreErrors() : m_previous(XSetErrorHandler(&Ignore)) {}
    ~IgnoreErrors() { XSetErrorHandler(m_previous); }
    IgnoreErrors(const IgnoreErrors&) = delete;
    IgnoreErrors& operator=(const IgnoreErrors&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    XErrorHandler m_previous;
};

} // namespace

struct X11Workspaces::Connection
{
    Display* display = nullptr;
    Window root = 0;

    Atom Intern(const char* name) const { return XInternAtom(display, name, False); }
};

X11Workspaces::X11Workspaces(QByteArray display, std::chrono::milliseconds wait)
    : m_displayName(std::move(display)), m_wait(wait)
{
}

X11Workspaces::~X11Workspaces()
{
    if (m_connection) {
        XCloseDisplay(m_connection->display);
        delete m_connection;
    }
}

X11Workspaces::Connection* X11Workspaces::Open()
{
    if (!m_openTried) {
        m_openTried = true;
        Display* display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
        if (display) {
            m_connection = new Connection{display, DefaultRootWindow(display)};
        }
    }
    return m_connection;
}

std::vector<unsigned long> X11Workspaces::Longs(unsigned long window, const char* property, const char* type)
{
    std::vector<unsigned long> values;
    Connection* c = Open();
    if (!c) {
        return values;
    }
    IgnoreErrors ignore;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(c->display, window, c->Intern(property), 0, 4096, False, c->Intern(type),
                                          &actualType, &format, &count, &remaining, &data);
    if (status == Success && data && format == 32) {
        // Xlib hands 32-bit properties over as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) {
        XFree(data);
    }
    return values;
}

std::optional<unsigned long> X11Workspaces::Cardinal(unsigned long window, const char* property)
{
    const auto values = Longs(window, property, "CARDINAL");
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

unsigned X11Workspaces::Availability()
{
    Connection* c = Open();
    if (!c) {
        return kNoDisplay;
    }
    // A running EWMH window manager names its check window on the root and on the window itself.
    const auto check = Longs(c->root, "_NET_SUPPORTING_WM_CHECK", "WINDOW");
    if (check.empty() || Longs(check.front(), "_NET_SUPPORTING_WM_CHECK", "WINDOW") != check) {
        return kNoWorkspaceSupport;
    }
    const auto supported = Longs(c->root, "_NET_SUPPORTED", "ATOM");
    for (const char* needed : {"_NET_NUMBER_OF_DESKTOPS", "_NET_CURRENT_DESKTOP"}) {
        if (std::ranges::find(supported, c->Intern(needed)) == supported.end()) {
            return kNoWorkspaceSupport;
        }
    }
    return Count() > 0 ? kNoWorkspaceError : kNoWorkspaceSupport;
}

int X11Workspaces::Count()
{
    Connection* c = Open();
    return c ? static_cast<int>(Cardinal(c->root, "_NET_NUMBER_OF_DESKTOPS").value_or(0)) : 0;
}

QStringList X11Workspaces::Names()
{
    Connection* c = Open();
    if (!c) {
        return {};
    }
    IgnoreErrors ignore;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QStringList names;
    if (XGetWindowProperty(c->display, c->root, c->Intern("_NET_DESKTOP_NAMES"), 0, 65536, False,
                           c->Intern("UTF8_STRING"), &actualType, &format, &count, &remaining, &data) == Success &&
        data && format == 8) {
        // NUL-terminated UTF-8 strings, one after the other.
        const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
        names = QString::fromUtf8(bytes).split(QChar(u'\0'));
        if (bytes.endsWith('\0')) {
            names.removeLast();
        }
    }
    if (data) {
        XFree(data);
    }
    return names;
}

int X11Workspaces::Current()
{
    Connection* c = Open();
    if (!c) {
        return -1;
    }
    const auto current = Cardinal(c->root, "_NET_CURRENT_DESKTOP");
    return current ? static_cast<int>(*current) : -1;
}

void X11Workspaces::SendToRoot(unsigned long window, const char* message, long data0, long data1, long data2)
{
    Connection* c = Open();
    if (!c) {
        return;
    }
    IgnoreErrors ignore;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = c->display;
    event.xclient.window = window;
    event.xclient.message_type = c->Intern(message);
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;
    event.xclient.data.l[2] = data2;
    XSendEvent(c->display, c->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(c->display, False);
}

template <typename Done> bool X11Workspaces::WaitFor(Done done)
{
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + m_wait;
    while (!done()) {
        if (Clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void X11Workspaces::SetNames(const QStringList& names)
{
    Connection* c = Open();
    QByteArray bytes;
    for (const QString& name : names) {
        bytes += name.toUtf8();
        bytes += '\0';
    }
    IgnoreErrors ignore;
    XChangeProperty(c->display, c->root, c->Intern("_NET_DESKTOP_NAMES"), c->Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    XSync(c->display, False);
}

AddedWorkspace X11Workspaces::Add(const QString& name)
{
    if (const unsigned error = Availability(); error != kNoWorkspaceError) {
        return {-1, error};
    }
    const int before = Count();
    SendToRoot(Open()->root, "_NET_NUMBER_OF_DESKTOPS", before + 1, 0);
    if (!WaitFor([&] { return Count() > before; })) {
        return {-1, kWorkspaceNotAdded};
    }
    // The window manager names the new workspace itself, possibly after our name was set: the name is
    // set again until it has held for a few reads.
    int held = 0;
    WaitFor([&] {
        QStringList names = Names();
        if (names.value(before) == name) {
            return ++held >= 3;
        }
        held = 0;
        while (names.size() <= before) {
            names << QString();
        }
        names[before] = name;
        SetNames(names);
        return false;
    });
    return {before, kNoWorkspaceError};
}

void X11Workspaces::Switch(int index)
{
    Connection* c = Open();
    if (!c || index < 0) {
        return;
    }
    SendToRoot(c->root, "_NET_CURRENT_DESKTOP", index, CurrentTime);
    WaitFor([&] { return Current() == index; });
}

void X11Workspaces::MoveWindow(WindowId window, int index)
{
    Connection* c = Open();
    if (!c || index < 0) {
        return;
    }
    {
        IgnoreErrors ignore;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(c->display, window, &attributes) && attributes.map_state == IsUnmapped) {
            // Not shown yet: the window manager reads the property when the window is mapped.
            const unsigned long desktop = static_cast<unsigned long>(index);
            XChangeProperty(c->display, window, c->Intern("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&desktop), 1);
            XSync(c->display, False);
        }
    }
    SendToRoot(window, "_NET_WM_DESKTOP", index, kSourcePager);
}

void X11Workspaces::SkipTaskbar(WindowId window)
{
    Connection* c = Open();
    if (!c) {
        return;
    }
    constexpr long kAdd = 1;
    SendToRoot(window, "_NET_WM_STATE", kAdd, static_cast<long>(c->Intern("_NET_WM_STATE_SKIP_TASKBAR")), 0);
}

std::optional<WindowId> X11Workspaces::FindWindowOfProcess(std::int64_t pid)
{
    Connection* c = Open();
    if (!c) {
        return std::nullopt;
    }
    for (unsigned long window : Longs(c->root, "_NET_CLIENT_LIST", "WINDOW")) {
        if (Cardinal(window, "_NET_WM_PID") != static_cast<unsigned long>(pid)) {
            continue;
        }
        IgnoreErrors ignore;
        Window owner = None;
        if (XGetTransientForHint(c->display, window, &owner) && owner != None) {
            continue;
        }
        return window;
    }
    return std::nullopt;
}

std::optional<int> X11Workspaces::WorkspaceOfWindow(WindowId window)
{
    Connection* c = Open();
    if (!c) {
        return std::nullopt;
    }
    const auto desktop = Cardinal(window, "_NET_WM_DESKTOP");
    if (!desktop || *desktop == kAllWorkspaces) {
        return std::nullopt;
    }
    return static_cast<int>(*desktop);
}

} // namespace kvf::platform
