// A small X client that receives keystrokes, for the end-to-end tests and the typing benchmark.
//   kvf_keysink OUTFILE [TIMEOUT_SECONDS]   shows a window "kvf keysink", prints "ready" once it has the
//       keyboard focus, and keeps OUTFILE holding, as UTF-8, what it received: each character typed, "\n"
//       for Enter, and for Ctrl+V the text it fetched from the clipboard (or "<no clipboard>"). It ends
//       on Escape or at the time-out. With KVF_KEYSINK_EVENTS=FILE it also writes every key event to FILE,
//       one a line: "+" (press) or "-" (release), the keysym's name, "mod" for a modifier key, and the
//       modifier state (a decimal mask: 1 Shift, 4 Control, 8 Alt, 128 AltGr).
//   kvf_keysink --held                      prints the keysyms of the keys the X server holds down.
#define XK_PUBLISHING
#define XK_TECHNICAL
#define XK_LATIN2
#define XK_LATIN9
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "core/Utf8.h"
#include "tests/e2e/XClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using kvf::e2e::Deadline;
using kvf::e2e::NextEvent;

struct Named
{
    KeySym keysym;
    char32_t character;
};

// The keysyms X names for characters outside Latin-1 (X11/keysymdef.h).
constexpr Named kNamed[] = {
    {XK_EuroSign, 0x20AC},
    {XK_singlelowquotemark, 0x201A},
    {XK_function, 0x0192},
    {XK_doublelowquotemark, 0x201E},
    {XK_ellipsis, 0x2026},
    {XK_dagger, 0x2020},
    {XK_doubledagger, 0x2021},
    {XK_permille, 0x2030},
    {XK_Scaron, 0x0160},
    {XK_OE, 0x0152},
    {XK_Zcaron, 0x017D},
    {XK_leftsinglequotemark, 0x2018},
    {XK_rightsinglequotemark, 0x2019},
    {XK_leftdoublequotemark, 0x201C},
    {XK_rightdoublequotemark, 0x201D},
    {XK_endash, 0x2013},
    {XK_emdash, 0x2014},
    {XK_trademark, 0x2122},
    {XK_scaron, 0x0161},
    {XK_oe, 0x0153},
    {XK_zcaron, 0x017E},
    {XK_Ydiaeresis, 0x0178},
    {XK_enfilledcircbullet, 0x2022},
};

char32_t CharacterOf(KeySym keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        return static_cast<char32_t>(keysym);
    }
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF) {
        return static_cast<char32_t>(keysym - 0x01000000);
    }
    for (const auto& named : kNamed) {
        if (named.keysym == keysym) {
            return named.character;
        }
    }
    return 0;
}

// The clipboard's text as UTF-8, or "<no clipboard>" when its owner gives none within 3 seconds.
std::string FetchClipboard(Display* display, Window window, Time time)
{
    return kvf::e2e::FetchClipboard(display, window, time, "KVF_KEYSINK",
                                    std::chrono::steady_clock::now() + std::chrono::seconds(3))
        .value_or("<no clipboard>");
}

void Save(const char* path, const std::string& text)
{
    const std::string temporary = std::string(path) + ".part";
    if (FILE* file = std::fopen(temporary.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        std::rename(temporary.c_str(), path);
    }
}

int PrintHeld(Display* display)
{
    char keys[32];
    XQueryKeymap(display, keys);
    for (int code = 0; code < 256; ++code) {
        if (keys[code / 8] & (1 << (code % 8))) {
            const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0);
            const char* name = XKeysymToString(keysym);
            std::printf("%s\n", name ? name : "?");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTFILE [TIMEOUT_SECONDS] | --held\n", argv[0]);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "keysink: cannot open display\n");
        return 1;
    }
    if (std::string(argv[1]) == "--held") {
        return PrintHeld(display);
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 60;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 100, 300, 100, 0, 0, 0xFFFFFF);
    XStoreName(display, window, "kvf keysink");
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapRaised(display, window);

    const bool trace = std::getenv("KVF_KEYSINK_TRACE") != nullptr;
    FILE* events = nullptr;
    if (const char* path = std::getenv("KVF_KEYSINK_EVENTS")) {
        events = std::fopen(path, "w");
    }
    std::string received;
    Save(argv[1], received);
    bool ready = false;
    XEvent event;
    while (true) {
        if (!ready) {
            // Take the focus, and keep asking until the window manager has given it.
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus == window) {
                ready = true;
                std::puts("ready");
                std::fflush(stdout);
            } else {
                XWindowAttributes attributes;
                XGetWindowAttributes(display, window, &attributes);
                if (trace) {
                    std::fprintf(stderr, "focus on %lx, map state %d\n", focus, attributes.map_state);
                }
                if (attributes.map_state == IsViewable) {
                    XSetInputFocus(display, window, RevertToParent, CurrentTime);
                    XSync(display, False);
                }
            }
        }
        const auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        if (!NextEvent(display, event, ready ? deadline : std::min(step, deadline))) {
            if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            continue;
        }
        switch (event.type) {
        case MapNotify:
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        case KeyRelease:
        case KeyPress: {
            KeySym keysym = NoSymbol;
            char buffer[16];
            XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
            if (events && ready) {
                const char* name = XKeysymToString(keysym);
                std::fprintf(events, "%c %s%s %u\n", event.type == KeyPress ? '+' : '-', name ? name : "?",
                             IsModifierKey(keysym) ? " mod" : "", event.xkey.state);
                std::fflush(events);
            }
            if (event.type == KeyRelease) {
                break;
            }
            if (trace) {
                std::fprintf(stderr, "key %u state %x keysym %lx\n", event.xkey.keycode, event.xkey.state, keysym);
            }
            if (keysym == XK_Escape) {
                Save(argv[1], received);
                return 0;
            }
            if (keysym == XK_Return || keysym == XK_KP_Enter) {
                received += '\n';
            } else if ((event.xkey.state & ControlMask) && (keysym == XK_v || keysym == XK_V)) {
                received += FetchClipboard(display, window, event.xkey.time);
            } else if (!(event.xkey.state & (ControlMask | Mod1Mask))) {
                if (const char32_t c = CharacterOf(keysym)) {
                    kvf::core::AppendUtf8(received, c);
                }
            }
            break;
        }
        default:
            break;
        }
        if (!XPending(display)) {
            Save(argv[1], received);
        }
    }
    Save(argv[1], received);
    return 2;
}
