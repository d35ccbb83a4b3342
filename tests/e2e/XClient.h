#pragma once
// Event waiting and clipboard fetching shared by the small X clients of the end-to-end tests.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <optional>
#include <string>

namespace kvf::e2e {

using Deadline = std::chrono::steady_clock::time_point;

// Waits for the next event of the display, up to the deadline.
inline bool NextEvent(Display* display, XEvent& event, Deadline deadline)
{
    while (!XPending(display)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    XNextEvent(display, &event);
    return true;
}

// The clipboard's text as UTF-8, asked of its owner the way every paste does, delivered into the
// window's property; nullopt when the owner refuses or does not answer by the deadline.
inline std::optional<std::string> FetchClipboard(Display* display, Window window, Time time, const char* property,
                                                 Deadline deadline)
{
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom target = XInternAtom(display, property, False);
    XConvertSelection(display, clipboard, utf8, target, window, time);
    XEvent event;
    while (NextEvent(display, event, deadline)) {
        if (event.type != SelectionNotify || event.xselection.requestor != window) {
            continue;
        }
        if (event.xselection.property == None) {
            return std::nullopt;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        std::string text(reinterpret_cast<const char*>(data), data ? count : 0);
        XFree(data);
        return text;
    }
    return std::nullopt;
}

} // namespace kvf::e2e
