#include "platform/x11/XTestKeystrokes.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#define XK_PUBLISHING // typographic keysyms (quotes, dashes, dagger)
#define XK_TECHNICAL  // XK_function
#define XK_LATIN2
#define XK_LATIN9
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string.h> // explicit_bzero
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvf::platform {
namespace {

constexpr KeySym kUnicodeKeysymBase = 0x01000000;
// XFree86 vendor keysyms (multimedia and launcher keys): keys that carry nothing else may be borrowed.
constexpr KeySym kVendorFirst = 0x1008FF00;
constexpr KeySym kVendorLast = 0x1008FFFF;

struct LegacyKeysym
{
    char32_t character;
    KeySym keysym;
};

// Characters of Windows-1252 outside Latin-1 that X names with keysyms of their own. "‰" is not among
// them: GTK 3 turns XK_permille (0xad5) into no character at all, so it goes as the Unicode keysym
// U2030, which GTK, Qt and Xlib all read.
constexpr std::array<LegacyKeysym, 21> kLegacyKeysyms = {{
    {0x20AC, XK_EuroSign},
    {0x201A, XK_singlelowquotemark},
    {0x0192, XK_function},
    {0x201E, XK_doublelowquotemark},
    {0x2026, XK_ellipsis},
    {0x2020, XK_dagger},
    {0x2021, XK_doubledagger},
    {0x0160, XK_Scaron},
    {0x0152, XK_OE},
    {0x017D, XK_Zcaron},
    {0x2018, XK_leftsinglequotemark},
    {0x2019, XK_rightsinglequotemark},
    {0x201C, XK_leftdoublequotemark},
    {0x201D, XK_rightdoublequotemark},
    {0x2013, XK_endash},
    {0x2014, XK_emdash},
    {0x2122, XK_trademark},
    {0x0161, XK_scaron},
    {0x0153, XK_oe},
    {0x017E, XK_zcaron},
    {0x0178, XK_Ydiaeresis},
}};

struct VirtualKeysym
{
    int virtualKey;
    KeySym keysym;
    KeySym extendedKeysym; // the right-hand or keypad twin; 0: the same key
};

// The program's virtual-key numbers and the X keys they stand for. Digits and letters follow below.
constexpr std::array<VirtualKeysym, 39> kVirtualKeys = {{
    {8, XK_BackSpace, 0},
    {9, XK_Tab, 0},
    {12, XK_Clear, 0},
    {13, XK_Return, XK_KP_Enter},
    {16, XK_Shift_L, XK_Shift_R},
    {17, XK_Control_L, XK_Control_R},
    {18, XK_Alt_L, XK_Alt_R},
    {19, XK_Pause, 0},
    {20, XK_Caps_Lock, 0},
    {27, XK_Escape, 0},
    {32, XK_space, 0},
    {33, XK_Prior, 0},
    {34, XK_Next, 0},
    {35, XK_End, 0},
    {36, XK_Home, 0},
    {37, XK_Left, 0},
    {38, XK_Up, 0},
    {39, XK_Right, 0},
    {40, XK_Down, 0},
    {44, XK_Print, 0},
    {45, XK_Insert, 0},
    {46, XK_Delete, 0},
    {91, XK_Super_L, 0},
    {92, XK_Super_R, 0},
    {93, XK_Menu, 0},
    {106, XK_KP_Multiply, 0},
    {107, XK_KP_Add, 0},
    {109, XK_KP_Subtract, 0},
    {110, XK_KP_Decimal, 0},
    {111, XK_KP_Divide, 0},
    {144, XK_Num_Lock, 0},
    {145, XK_Scroll_Lock, 0},
    {160, XK_Shift_L, 0},
    {161, XK_Shift_R, 0},
    {162, XK_Control_L, 0},
    {163, XK_Control_R, 0},
    {164, XK_Alt_L, 0},
    {165, XK_Alt_R, 0},
    {0, 0, 0},
}};

KeySym KeysymForVirtualKey(int virtualKey, bool extended)
{
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XK_0 + static_cast<KeySym>(virtualKey - '0');
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XK_a + static_cast<KeySym>(virtualKey - 'A');
    }
    if (virtualKey >= 96 && virtualKey <= 105) {
        return XK_KP_0 + static_cast<KeySym>(virtualKey - 96);
    }
    if (virtualKey >= 112 && virtualKey <= 135) { // F1..F24
        return XK_F1 + static_cast<KeySym>(virtualKey - 112);
    }
    for (const auto& entry : kVirtualKeys) {
        if (entry.virtualKey == virtualKey && entry.keysym != 0) {
            return extended && entry.extendedKeysym != 0 ? entry.extendedKeysym : entry.keysym;
        }
    }
    return NoSymbol;
}

struct Located
{
    KeyCode code;
    bool shift;
};

// A key lent to characters the layout lacks; its own symbols are put back afterwards.
struct Spare
{
    KeyCode code = 0;
    KeySym current = NoSymbol;
    std::uint64_t lastUse = 0; // the key counter when it was last pressed; 0: never in this text
    bool changed = false;
};

} // namespace

unsigned long KeysymForCharacter(char32_t character)
{
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) {
        return 0;
    }
    if (character <= 0xFF) {
        return character; // Latin-1 keysyms equal their code points
    }
    for (const auto& entry : kLegacyKeysyms) {
        if (entry.character == character) {
            return entry.keysym;
        }
    }
    return kUnicodeKeysymBase + character;
}

struct XTestKeystrokes::Impl
{
    Display* display = nullptr;
    bool available = false;
    std::chrono::milliseconds settle{250};

    // Valid from the first key of a text until Flush(): the layout as it was when the text began.
    bool ready = false;
    std::unordered_map<KeySym, Located> keys;
    std::vector<Spare> spares;
    std::unordered_map<KeySym, std::size_t> lent; // keysym -> index in spares
    XkbDescPtr working = nullptr;                 // the keymap with the lent keys
    XkbDescPtr original = nullptr;                // the keymap to put back
    std::uint64_t pressed = 0;                    // key counter
    std::uint64_t settledAt = 0;                  // the counter at the last settle
    // The characters Prepare announced, and the index of the next one to come: keys are lent for the
    // characters ahead, so a text with more missing characters than spare keys waits for the target
    // once per batch rather than once per character. Wiped when the text ends.
    std::u32string ahead;
    std::size_t next = 0;

    ~Impl()
    {
        if (display) {
            Restore();
            XCloseDisplay(display);
        }
    }

    void ForgetAhead()
    {
        explicit_bzero(ahead.data(), ahead.size() * sizeof(char32_t));
        ahead.clear();
        next = 0;
    }

    void FreeMaps()
    {
        for (XkbDescPtr* map : {&working, &original}) {
            if (*map) {
                XkbFreeKeyboard(*map, 0, True);
                *map = nullptr;
            }
        }
    }

    void Begin()
    {
        if (ready) {
            return;
        }
        ready = true;
        keys.clear();
        spares.clear();
        lent.clear();
        ForgetAhead();
        pressed = settledAt = 0;
        FreeMaps();
        const unsigned parts = XkbAllMapComponentsMask;
        working = XkbGetMap(display, parts, XkbUseCoreKbd);
        original = XkbGetMap(display, parts, XkbUseCoreKbd);
        if (!working || !original) {
            FreeMaps();
            return;
        }
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        // The plain level first, so a character on both levels of different keys is typed without Shift.
        for (unsigned mods : {0u, static_cast<unsigned>(ShiftMask)}) {
            for (int code = working->min_key_code; code <= working->max_key_code; ++code) {
                unsigned modsUsed = 0;
                KeySym keysym = NoSymbol;
                const auto keycode = static_cast<KeyCode>(code);
                if (XkbTranslateKeyCode(working, keycode, XkbBuildCoreState(mods, state.group), &modsUsed, &keysym) &&
                    keysym != NoSymbol) {
                    keys.try_emplace(keysym, Located{keycode, mods != 0});
                }
            }
        }
        FindSpares();
    }

    void FindSpares()
    {
        std::vector<Spare> empty;
        std::vector<Spare> vendor;
        for (int code = working->min_key_code; code <= working->max_key_code; ++code) {
            const auto keycode = static_cast<KeyCode>(code);
            if (working->map->modmap && working->map->modmap[keycode] != 0) {
                continue;
            }
            const int count = XkbKeyNumSyms(working, keycode);
            const KeySym* syms = XkbKeySymsPtr(working, keycode);
            bool none = true;
            bool vendorOnly = true;
            for (int j = 0; j < count; ++j) {
                if (syms[j] != NoSymbol) {
                    none = false;
                    vendorOnly = vendorOnly && syms[j] >= kVendorFirst && syms[j] <= kVendorLast;
                }
            }
            if (none) {
                empty.push_back(Spare{keycode});
            } else if (vendorOnly) {
                vendor.push_back(Spare{keycode});
            }
        }
        // Keys without symbols first: lending them disturbs nothing.
        spares = std::move(empty);
        spares.insert(spares.end(), vendor.begin(), vendor.end());
    }

    // Sends the keys from `first` to `last` of `map` to the server in one request: every keymap change
    // makes each client of the display (window manager, panels) reread the keymap.
    void Send(XkbDescPtr map, KeyCode first, KeyCode last)
    {
        XkbMapChangesRec changes{};
        changes.changed = XkbKeySymsMask;
        changes.first_key_sym = first;
        changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
        XkbChangeMap(display, map, &changes);
    }

    std::optional<Located> Find(char32_t character) const
    {
        const KeySym keysym = KeysymForCharacter(character);
        if (keysym == 0) {
            return std::nullopt;
        }
        for (KeySym candidate : {keysym, kUnicodeKeysymBase + static_cast<KeySym>(character)}) {
            if (auto it = keys.find(candidate); it != keys.end()) {
                return it->second;
            }
        }
        return std::nullopt;
    }

    // The keysyms of the missing characters from index `from` of the announced text on, each once, as
    // many as there are spare keys.
    std::vector<KeySym> Window(std::size_t from) const
    {
        std::vector<KeySym> window;
        for (std::size_t i = from; i < ahead.size() && window.size() < spares.size(); ++i) {
            const KeySym keysym = KeysymForCharacter(ahead[i]);
            if (keysym != 0 && !Find(ahead[i]) && std::find(window.begin(), window.end(), keysym) == window.end()) {
                window.push_back(keysym);
            }
        }
        return window;
    }

    // Other programs fetch a changed key mapping when they read the notice of the change, so a lent key
    // keeps its character until they have had time to read the keys typed with it.
    // The target reads key events in its own time and looks each keycode up in the keymap it holds then:
    // remapping a lent key before it has read the taps of the old mapping would change or lose them. The
    // wait grows with the number of taps since the last settle, for a busy target.
    void Settle()
    {
        XSync(display, False);
        const auto backlog = std::chrono::microseconds(500) * static_cast<std::int64_t>(pressed - settledAt);
        std::this_thread::sleep_for(settle + std::min<std::chrono::microseconds>(backlog, std::chrono::seconds(1)));
        settledAt = pressed;
    }

    void Map(const std::vector<std::size_t>& indexes)
    {
        KeyCode first = 255;
        KeyCode last = 0;
        for (std::size_t index : indexes) {
            const Spare& spare = spares[index];
            int type = XkbOneLevelIndex;
            XkbMapChangesRec ignored{};
            if (XkbChangeTypesOfKey(working, spare.code, 1, XkbGroup1Mask, &type, &ignored) != Success) {
                continue;
            }
            XkbKeySymsPtr(working, spare.code)[0] = spare.current;
            first = std::min(first, spare.code);
            last = std::max(last, spare.code);
        }
        if (first <= last) {
            Send(working, first, last);
        }
    }

    // Lends spare keys to the given keysyms (at most one per spare), taking none from a keysym among them.
    // A client reading a keymap change that arrives between key events it has not handled yet may miss
    // it, so keys are lent in batches, and never while keys typed before are still on their way.
    void Lend(const std::vector<KeySym>& keysyms)
    {
        std::vector<KeySym> needed;
        for (KeySym keysym : keysyms) {
            if (!lent.count(keysym) && std::find(needed.begin(), needed.end(), keysym) == needed.end()) {
                needed.push_back(keysym);
            }
        }
        if (needed.empty() || spares.empty()) {
            return;
        }
        if (pressed > settledAt) {
            Settle();
        }
        std::vector<std::size_t> changed;
        for (KeySym keysym : needed) {
            // A key never used in this text, else the one used longest ago; none lent in this batch and none
            // that already holds a wanted keysym.
            std::size_t best = spares.size();
            for (std::size_t s = 0; s < spares.size(); ++s) {
                if (std::find(changed.begin(), changed.end(), s) != changed.end() ||
                    (spares[s].current != NoSymbol &&
                     std::find(keysyms.begin(), keysyms.end(), spares[s].current) != keysyms.end())) {
                    continue;
                }
                if (best == spares.size() || spares[s].lastUse < spares[best].lastUse) {
                    best = s;
                }
            }
            if (best == spares.size()) {
                break;
            }
            Spare& spare = spares[best];
            if (spare.current != NoSymbol) {
                lent.erase(spare.current);
            }
            spare.current = keysym;
            spare.changed = true;
            lent[keysym] = best;
            changed.push_back(best);
        }
        Map(changed);
        XSync(display, False);
    }

    void Press(KeyCode code, bool down) { XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime); }

    void Tap(KeyCode code)
    {
        ++pressed;
        Press(code, true);
        Press(code, false);
    }

    void Restore()
    {
        KeyCode first = 255;
        KeyCode last = 0;
        for (Spare& spare : spares) {
            if (spare.changed) {
                first = std::min(first, spare.code);
                last = std::max(last, spare.code);
                spare.changed = false;
                spare.current = NoSymbol;
            }
        }
        if (first <= last && original) {
            Settle();
            Send(original, first, last);
        }
        XSync(display, False);
        FreeMaps();
        ForgetAhead();
        ready = false;
    }
};

XTestKeystrokes::XTestKeystrokes(const char* displayName) : m(std::make_unique<Impl>())
{
    m->display = XOpenDisplay(displayName);
    if (!m->display) {
        return;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    int xkbOpcode = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    m->available = XTestQueryExtension(m->display, &event, &error, &major, &minor) &&
                   XkbQueryExtension(m->display, &xkbOpcode, &event, &error, &xkbMajor, &xkbMinor);
}

XTestKeystrokes::~XTestKeystrokes() = default;

bool XTestKeystrokes::Available() const
{
    return m->available;
}

void XTestKeystrokes::SetSettleTime(std::chrono::milliseconds time)
{
    m->settle = time;
}

void XTestKeystrokes::KeyEvent(int virtualKey, bool down, bool extended)
{
    if (!m->available) {
        return;
    }
    const KeySym keysym = KeysymForVirtualKey(virtualKey, extended);
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(m->display, keysym);
    if (code == 0) {
        return;
    }
    if (down) {
        ++m->pressed;
    }
    m->Press(code, down);
}

void XTestKeystrokes::Prepare(std::u32string_view characters)
{
    if (!m->available) {
        return;
    }
    m->Begin();
    m->ForgetAhead();
    m->ahead.assign(characters.begin(), characters.end());
    m->Lend(m->Window(0));
}

bool XTestKeystrokes::TypeCharacter(char32_t character, bool addShift)
{
    if (!m->available) {
        return false;
    }
    m->Begin();
    // Where the character is the next one announced, the keys to lend are those of the text ahead.
    const bool announced = m->next < m->ahead.size() && m->ahead[m->next] == character;
    const std::size_t at = m->next;
    if (announced) {
        ++m->next;
    }
    if (const auto located = m->Find(character)) {
        const KeyCode shift = XKeysymToKeycode(m->display, XK_Shift_L);
        const bool withShift = located->shift && addShift && shift != 0;
        if (withShift) {
            m->Press(shift, true);
        }
        m->Tap(located->code);
        if (withShift) {
            m->Press(shift, false);
        }
        return true;
    }
    const KeySym keysym = KeysymForCharacter(character);
    if (keysym == 0) {
        return false;
    }
    if (!m->lent.count(keysym)) {
        m->Lend(announced ? m->Window(at) : std::vector<KeySym>{keysym});
    }
    const auto it = m->lent.find(keysym);
    if (it == m->lent.end()) {
        return false; // no key to lend on this keyboard
    }
    Spare& spare = m->spares[it->second];
    m->Tap(spare.code);
    spare.lastUse = m->pressed;
    return true;
}

void XTestKeystrokes::Flush()
{
    if (!m->available) {
        return;
    }
    m->Restore();
}

} // namespace kvf::platform
