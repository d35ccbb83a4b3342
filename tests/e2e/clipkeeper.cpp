// A minimal clipboard manager for the end-to-end tests. X clipboard contents live in the owning process,
// so what a program leaves on the clipboard as it quits can only be seen the way desktops keep it: the
// program hands the clipboard to the manager (SAVE_TARGETS) before it exits. This keeper takes the
// manager's role, fetches the clipboard text at that moment, writes it to OUTFILE and exits 0.
//   kvf_clipkeeper OUTFILE [TIMEOUT_SECONDS]      prints "ready" once it is the manager
// Exit codes: 0 saved, 1 usage or X error, 2 time-out without a hand-over, 3 another manager took over.
#include "tests/e2e/XClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using kvf::e2e::Deadline;
using kvf::e2e::NextEvent;

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTFILE [TIMEOUT_SECONDS]\n", argv[0]);
        return 1;
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 30;
    const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipkeeper: cannot open display\n");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    if (XGetSelectionOwner(display, manager) != window) {
        std::fprintf(stderr, "clipkeeper: another clipboard manager runs\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);

    XEvent event;
    while (NextEvent(display, event, deadline)) {
        if (event.type == SelectionClear) {
            return 3;
        }
        if (event.type != SelectionRequest) {
            continue;
        }
        const XSelectionRequestEvent request = event.xselectionrequest;
        const bool handOver = request.selection == manager && request.target == saveTargets;
        std::string text;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None; // anything but the hand-over is refused
        if (handOver) {
            text = kvf::e2e::FetchClipboard(display, window, request.time, "KVF_CLIPKEEPER", deadline).value_or("");
            reply.property = request.property == None ? request.target : request.property;
        }
        XEvent out{};
        out.xselection = reply;
        XSendEvent(display, request.requestor, False, NoEventMask, &out);
        XFlush(display);
        if (handOver) {
            FILE* file = std::fopen(argv[1], "wb");
            if (!file) {
                return 1;
            }
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
            XCloseDisplay(display);
            return 0;
        }
    }
    std::fprintf(stderr, "clipkeeper: no program handed the clipboard over within %d s\n", seconds);
    return 2;
}
