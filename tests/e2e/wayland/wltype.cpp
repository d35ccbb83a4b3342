// Types Windows-1252 text into the focused window of a Wayland session with the program's own typing
// (TypeText over WaylandKeystrokes), for the end-to-end tests and the typing benchmark.
//   kvf_wltype FILE              types FILE's bytes; prints the seconds it took on standard output
//   kvf_wltype --paste           presses Ctrl+V
//   kvf_wltype --keys VK...      taps keys by the program's virtual-key numbers (13 Enter, 40 Down, 93 Menu)
//   kvf_wltype --is-character N  exit status 0 when TypeText types byte N as a character, 1 when as a key
// Exit status 2: no virtual keyboard in this session.
#include "guard/Keyboard.h"
#include "platform/fake/FakeKeystrokes.h"
#include "platform/wayland/WaylandKeystrokes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvf_wltype FILE | --paste | --is-character N\n");
        return 64;
    }
    const std::string arg = argv[1];
    if (arg == "--is-character" && argc == 3) {
        kvf::platform::fake::FakeKeystrokes fake;
        kvf::guard::TypeText(fake, std::string(1, static_cast<char>(std::atoi(argv[2]))));
        return !fake.events.isEmpty() && fake.events.front().startsWith(QStringLiteral("c:")) ? 0 : 1;
    }
    kvf::platform::WaylandKeystrokes keys;
    if (!keys.Available()) {
        std::fprintf(stderr, "kvf_wltype: no virtual keyboard on this display\n");
        return 2;
    }
    if (arg == "--keys") {
        for (int i = 2; i < argc; ++i) {
            kvf::guard::PressKeyWithModifiers(keys, std::atoi(argv[i]), 0, false);
        }
        return 0;
    }
    if (arg == "--paste") {
        kvf::guard::PressKeyWithModifiers(keys, kvf::guard::kVkV, kvf::guard::CtrlModifier, false);
        return 0;
    }
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kvf_wltype: cannot read %s\n", arg.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto start = std::chrono::steady_clock::now();
    kvf::guard::TypeText(keys, text);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
