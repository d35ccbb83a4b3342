// Wall-clock time from starting kvf to its main window being shown, on a private Xvfb + openbox session.
// Each run gets a fresh HOME/XDG folder set, so it is an ordinary first start (association written, lock
// free). Prints every run, the median, and the median without the program's fixed one-second start pause.
//   kvf_bench_startup [RUNS]        (default 5)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, read by BaseEnvironment to build each child's variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Subtracted from the median at the end, so the second figure shows the start-up cost apart from
// this pause.
constexpr double kStartPauseMs = 1000.0; // the blocking pause every ordinary start makes

// Spawns args[0] by path, with no PATH search, and with exactly the variables in env. Given pid,
// it stores the child's id and returns 0 without waiting, so the caller must reap it. Otherwise it
// waits and returns the exit code, or -1 when the spawn fails or the child ends by a signal.
int Run(const std::vector<std::string>& args, const std::vector<std::string>& env, pid_t* pid = nullptr)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (const auto& e : env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    if (pid) {
        *pid = child;
        return 0;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of this process without the variables a run replaces.
std::vector<std::string> BaseEnvironment()
{
    // Entries are matched as prefixes, so "XDG_" drops every XDG variable. The '=' in "HOME="
    // drops HOME itself but not a longer name that merely starts with HOME.
    static constexpr const char* replaced[] = {"DISPLAY=", "HOME=", "XDG_",
                                               "QT_QPA_PLATFORM=", "DBUS_SESSION_BUS_ADDRESS="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char* prefix) { return entry.rfind(prefix, 0) == 0; })) {
            env.push_back(entry);
        }
    }
    return env;
}

// Reads the first CARDINAL item of a window property; Xlib hands format-32 data back as longs,
// hence the unsigned long read. Returns 0 when the property is missing, of another type or empty,
// and 0 never equals a spawned child's pid.
unsigned long Cardinal(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    XFree(data);
    return value;
}

// True once a window of the process is managed by the window manager and viewable.
bool WindowShown(Display* display, pid_t pid)
{
    // Interned once, on the first call; this holds up because main passes the same display on
    // every call.
    static const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    static const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool shown = false;
    // Asks for at most 4096 32-bit items, so a client list longer than that is read only in part.
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const auto* windows = reinterpret_cast<Window*>(data);
        for (unsigned long i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes{};
            // Both tests are needed: _NET_WM_PID ties the window to this run's child, and
            // IsViewable means it is mapped along with its ancestors, not merely listed by the
            // window manager.
            shown = Cardinal(display, windows[i], wmPid) == static_cast<unsigned long>(pid) &&
                    XGetWindowAttributes(display, windows[i], &attributes) && attributes.map_state == IsViewable;
        }
    }
    XFree(data);
    return shown;
}

// Replaces Xlib's default handler, which would end the process on such an error, so polling goes
// on.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0; // a window may vanish between listing and asking
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or non-positive count, which atoi turns into 0 or less, becomes one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // The pid in the name keeps concurrent benchmarks apart; everything under it is removed at the
    // end.
    const fs::path work = fs::temp_directory_path() / ("kvf-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string state = (work / "xvfb.state").string();
    // The session script writes its state file, and the display name is read from that file below.
    if (Run({KVF_XVFB_SESSION, "start", state}, BaseEnvironment()) != 0) {
        std::fprintf(stderr, "cannot start the X session (%s)\n", KVF_XVFB_SESSION);
        return 1;
    }
    std::string display;
    {
        std::ifstream in(state);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("DISPLAY=", 0) == 0) {
                // Skips the eight characters of "DISPLAY="; if several such lines exist, the last
                // one wins.
                display = line.substr(8);
            }
        }
    }
    Display* x = XOpenDisplay(display.c_str());
    if (!x) {
        std::fprintf(stderr, "cannot open display %s\n", display.c_str());
        Run({KVF_XVFB_SESSION, "stop", state}, BaseEnvironment());
        return 1;
    }
    XSetErrorHandler(IgnoreXErrors);

    std::printf("kvf start-up, launch to main window shown (%s, %d runs)\n", KVF_PROGRAM, runs);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const fs::path home = work / ("run" + std::to_string(i));
        for (const char* sub : {"home", "data", "config", "runtime"}) {
            fs::create_directories(home / sub);
        }
        // The runtime folder is expected to be owner-only (0700); replace drops any group or other
        // bits that create_directories left from the umask.
        fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        std::vector<std::string> env = BaseEnvironment();
        env.emplace_back("DISPLAY=" + display);
        env.emplace_back("QT_QPA_PLATFORM=xcb");
        env.push_back("HOME=" + (home / "home").string());
        env.push_back("XDG_DATA_HOME=" + (home / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());

        pid_t pid = -1;
        // Taken before the spawn, so process creation counts toward the time.
        const auto start = Clock::now();
        if (Run({KVF_PROGRAM}, env, &pid) != 0) {
            std::fprintf(stderr, "cannot start %s\n", KVF_PROGRAM);
            break;
        }
        bool shown = false;
        // Polls about once a millisecond, for at most 30 s from the launch.
        while (Clock::now() - start < std::chrono::seconds(30)) {
            if ((shown = WindowShown(x, pid))) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Read before the kill, so tearing down the child is not timed.
        const double ms = Ms(Clock::now() - start).count();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // A timed-out child is still killed and reaped above, but its time is left out of the
        // median.
        if (!shown) {
            std::fprintf(stderr, "run %d: no window within 30 s\n", i + 1);
            continue;
        }
        times.push_back(ms);
        std::printf("  run %d: %7.1f ms\n", i + 1, ms);
        std::fflush(stdout);
    }
    XCloseDisplay(x);
    Run({KVF_XVFB_SESSION, "stop", state}, BaseEnvironment());
    fs::remove_all(work);
    // If every run failed, the exit status is 1 and no summary is printed.
    if (times.empty()) {
        return 1;
    }
    std::sort(times.begin(), times.end());
    // The element at size/2 of the sorted times: the middle one for an odd count, the upper of the
    // two middle ones for an even count, e.g. index 2 of four times.
    const double median = times[times.size() / 2];
    std::printf("median: %.1f ms with the %.0f ms start pause, %.1f ms without it\n", median, kStartPauseMs,
                median - kStartPauseMs);
    return 0;
}
