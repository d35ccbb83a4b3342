/*
 * Reads the key text from a stdio stream or from the controlling terminal, with one line-length
 * cap and CR stripping for both. The terminal path opens its own descriptor and turns echo off for
 * the prompt. A terminating signal restores the saved mode through g_saved; on every other exit,
 * including a throw from Ask, the Terminal destructor restores it. Both readers stop at the first
 * LF.
 */
#include "cli/KeyInput.h"

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kvf::cli {
namespace {

// Room for any usual key at once, so that it is seldom moved while it grows.
constexpr std::size_t kKeyReserve = 1024;
// A longer line is no key (say, /dev/zero on standard input): refused before it fills the memory.
constexpr std::size_t kMaxKeyLine = 64 * 1024;

[[noreturn]] void ThrowTooLong()
{
    throw KeyError("The key line is longer than 64 KiB");
}

using core::SecureString;

// Only a final CR is removed, so "abc\r" becomes "abc" while an inner CR stays. The byte is zeroed
// before pop_back so it does not linger in the spare capacity.
void StripLineEnd(SecureString& line)
{
    if (!line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
}

// What a signal handler needs to give the terminal its echo back when Ctrl+C ends the prompt.
// Written only before the handlers are installed and after they are removed.
struct SavedTerminal
{
    int fd = -1;
    termios mode{};
};
SavedTerminal g_saved;

// Restores the saved mode, then gives the signal back its default action and raises it again, so
// the signal still takes its usual effect.
extern "C" void RestoreAndReraise(int sig)
{
    ::tcsetattr(g_saved.fd, TCSAFLUSH, &g_saved.mode);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

class Terminal
{
public:
    Terminal()
    {
        m_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
        if (m_fd < 0) {
            throw KeyError("No terminal to read the key from; pass it on standard input with --key-stdin");
        }
        if (::tcgetattr(m_fd, &m_saved) == 0) {
            g_saved = {m_fd, m_saved};
            for (int sig : kSignals) {
                std::signal(sig, RestoreAndReraise);
            }
            // ECHONL still echoes the Enter, so the cursor moves on after the hidden key.
            // TCSAFLUSH drops any input typed before the prompt appeared.
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            m_restore = ::tcsetattr(m_fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~Terminal()
    {
        if (m_restore) {
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
        for (int sig : kSignals) {
            std::signal(sig, SIG_DFL);
        }
        ::close(m_fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    SecureString Ask(std::string_view prompt)
    {
        [[maybe_unused]] const ssize_t w = ::write(m_fd, prompt.data(), prompt.size());
        SecureString line;
        line.reserve(kKeyReserve);
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(m_fd, &c, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                throw KeyError("No key was typed");
            }
            if (c == '\n') {
                break;
            }
            // The check comes before the append, so exactly 65536 bytes are accepted and the
            // 65537th throws. c is cleared first so the refused byte does not stay behind.
            if (line.size() == kMaxKeyLine) {
                c = 0;
                ThrowTooLong();
            }
            line += c;
        }
        c = 0;
        StripLineEnd(line);
        return line;
    }

private:
    int m_fd = -1;
    termios m_saved{};
    bool m_restore = false;
};

} // namespace

SecureString ReadKeyLine(std::FILE* in)
{
    SecureString line;
    line.reserve(kKeyReserve);
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (line.size() == kMaxKeyLine) {
            ThrowTooLong();
        }
        line += static_cast<char>(c);
    }
    // The LF also sets any, so an input of just "\n" yields an empty key; only a stream that ends
    // at once throws.
    if (!any) {
        throw KeyError("No key on standard input");
    }
    StripLineEnd(line);
    return line;
}

SecureString ReadKeyFromTerminal(bool confirm)
{
    // Its destructor restores echo and the signal handlers whether the keys match, differ or a
    // read throws.
    Terminal tty;
    SecureString key = tty.Ask("Key: ");
    if (confirm && tty.Ask("Repeat key: ") != key) {
        throw KeyError("The keys do not match");
    }
    return key;
}

} // namespace kvf::cli
