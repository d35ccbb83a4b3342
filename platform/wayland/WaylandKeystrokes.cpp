#include "platform/wayland/WaylandKeystrokes.h"

#include "platform/wayland/WaylandKeymap.h"

#include "virtual-keyboard-unstable-v1-client.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace kvf::platform {
namespace {

using wayland::KeysymOfCharacter;

struct VirtualKeysym
{
    int virtualKey;
    xkb_keysym_t keysym;
    xkb_keysym_t extendedKeysym; // the right-hand or keypad twin; 0: the same key
};

// The program's virtual-key numbers and the keysyms they stand for. Digits, letters, the keypad digits
// and the function keys are computed below.
constexpr std::array<VirtualKeysym, 38> kVirtualKeys = {{
    {8, XKB_KEY_BackSpace, 0},
    {9, XKB_KEY_Tab, 0},
    {12, XKB_KEY_Clear, 0},
    {13, XKB_KEY_Return, XKB_KEY_KP_Enter},
    {16, XKB_KEY_Shift_L, XKB_KEY_Shift_R},
    {17, XKB_KEY_Control_L, XKB_KEY_Control_R},
    {18, XKB_KEY_Alt_L, XKB_KEY_Alt_R},
    {19, XKB_KEY_Pause, 0},
    {20, XKB_KEY_Caps_Lock, 0},
    {27, XKB_KEY_Escape, 0},
    {32, XKB_KEY_space, 0},
    {33, XKB_KEY_Prior, 0},
    {34, XKB_KEY_Next, 0},
    {35, XKB_KEY_End, 0},
    {36, XKB_KEY_Home, 0},
    {37, XKB_KEY_Left, 0},
    {38, XKB_KEY_Up, 0},
    {39, XKB_KEY_Right, 0},
    {40, XKB_KEY_Down, 0},
    {44, XKB_KEY_Print, 0},
    {45, XKB_KEY_Insert, 0},
    {46, XKB_KEY_Delete, 0},
    {91, XKB_KEY_Super_L, 0},
    {92, XKB_KEY_Super_R, 0},
    {93, XKB_KEY_Menu, 0},
    {106, XKB_KEY_KP_Multiply, 0},
    {107, XKB_KEY_KP_Add, 0},
    {109, XKB_KEY_KP_Subtract, 0},
    {110, XKB_KEY_KP_Decimal, 0},
    {111, XKB_KEY_KP_Divide, 0},
    {144, XKB_KEY_Num_Lock, 0},
    {145, XKB_KEY_Scroll_Lock, 0},
    {160, XKB_KEY_Shift_L, 0},
    {161, XKB_KEY_Shift_R, 0},
    {162, XKB_KEY_Control_L, 0},
    {163, XKB_KEY_Control_R, 0},
    {164, XKB_KEY_Alt_L, 0},
    {165, XKB_KEY_Alt_R, 0},
}};

xkb_keysym_t KeysymForVirtualKey(int virtualKey, bool extended)
{
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XKB_KEY_0 + static_cast<xkb_keysym_t>(virtualKey - '0');
    }
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XKB_KEY_a + static_cast<xkb_keysym_t>(virtualKey - 'A');
    }
    if (virtualKey >= 96 && virtualKey <= 105) {
        return XKB_KEY_KP_0 + static_cast<xkb_keysym_t>(virtualKey - 96);
    }
    if (virtualKey >= 112 && virtualKey <= 135) { // F1..F24
        return XKB_KEY_F1 + static_cast<xkb_keysym_t>(virtualKey - 112);
    }
    for (const auto& entry : kVirtualKeys) {
        if (entry.virtualKey == virtualKey) {
            return extended && entry.extendedKeysym != 0 ? entry.extendedKeysym : entry.keysym;
        }
    }
    return XKB_KEY_NoSymbol;
}

// Modifier masks of the real modifiers in every XKB keymap: Shift, Control, Mod1.
std::uint32_t ModifierMask(xkb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return 1u << 0;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return 1u << 2;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return 1u << 3;
    default:
        return 0;
    }
}

} // namespace

struct WaylandKeystrokes::Impl
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::chrono::milliseconds settle{60};
    // At most about 4000 keys a second besides the round trip: a compositor drops a program whose
    // unread input fills its buffers, so a target that stalls briefly gets only so many meanwhile.
    std::chrono::microseconds keyInterval{250};
    std::chrono::steady_clock::time_point lastKey;

    // The keymap the compositor has: the keysym of each evdev code (0: no key), and the key counter at
    // each key's last press.
    using Codes = std::array<xkb_keysym_t, wayland::kMaxCode + 1>;
    Codes at{};
    std::array<std::uint64_t, wayland::kMaxCode + 1> lastUse{};
    bool keymapSent = false;
    std::uint64_t pressed = 0;
    std::uint32_t depressed = 0; // modifiers held through our keys
    std::vector<xkb_keysym_t> held;

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !self->manager) {
            self->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        }
        (void)version;
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener = {&Global, &GlobalRemove};

    Impl()
    {
        display = wl_display_connect(nullptr);
        if (!display) {
            return;
        }
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kRegistryListener, this);
        wl_display_roundtrip(display);
        if (seat && manager) {
            // Made now, long before the first key: the compositor sets a new keyboard up in its own time.
            keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
            wl_display_roundtrip(display);
        }
    }

    ~Impl()
    {
        if (!display) {
            return;
        }
        if (keyboard) {
            ReleaseHeld();
            zwp_virtual_keyboard_v1_destroy(keyboard);
        }
        if (manager) {
            zwp_virtual_keyboard_manager_v1_destroy(manager);
        }
        if (seat) {
            wl_seat_destroy(seat);
        }
        if (registry) {
            wl_registry_destroy(registry);
        }
        wl_display_roundtrip(display);
        wl_display_disconnect(display);
    }

    bool Usable() const { return keyboard && wl_display_get_error(display) == 0; }

    static std::uint32_t Now()
    {
        using namespace std::chrono;
        return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    unsigned Find(xkb_keysym_t keysym) const
    {
        for (unsigned code = 1; code <= wayland::kMaxCode; ++code) {
            if (at[code] == keysym) {
                return code;
            }
        }
        return 0;
    }

    // Hands the keymap to the compositor and waits until it and the focused program have it: keys sent
    // right after a new keymap are lost.
    bool Upload(const Codes& codes, bool settleAfter = true)
    {
        std::vector<wayland::Key> list;
        for (unsigned code = 1; code <= wayland::kMaxCode; ++code) {
            if (codes[code] != XKB_KEY_NoSymbol) {
                list.push_back({code, codes[code]});
            }
        }
        const std::string text = wayland::MakeKeymap(list);
        if (text.empty()) {
            return false;
        }
        const int fd = memfd_create("kvf-keymap", MFD_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        const std::size_t size = text.size() + 1; // with its terminating zero
        bool written = ftruncate(fd, static_cast<off_t>(size)) == 0;
        for (std::size_t done = 0; written && done < size;) {
            const ssize_t n = pwrite(fd, text.c_str() + done, size - done, static_cast<off_t>(done));
            written = n > 0;
            done += written ? static_cast<std::size_t>(n) : 0;
        }
        if (!written) {
            close(fd);
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<uint32_t>(size));
        close(fd);
        // The modifier state belongs to the keymap: state it again for the new one.
        zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, 0);
        if (wl_display_roundtrip(display) < 0) {
            return false;
        }
        at = codes;
        keymapSent = true;
        if (settleAfter) {
            std::this_thread::sleep_for(settle);
        }
        return Usable();
    }

    // Makes sure the keymap has a key for each keysym. Letters, digits, Enter, the modifiers, editing and
    // navigation keys keep their usual codes in every keymap; other keysyms take free codes, then the
    // codes of keys used longest ago, but never those of held keys or of `needed`.
    bool Ensure(const std::vector<xkb_keysym_t>& needed)
    {
        Codes codes = at;
        bool changed = !keymapSent;
        if (!keymapSent) {
            codes.fill(XKB_KEY_NoSymbol);
            lastUse.fill(0);
            for (const wayland::Key& key : wayland::StandardKeys()) {
                codes[key.code] = key.keysym;
            }
        }
        const auto contains = [](const auto& list, xkb_keysym_t keysym) {
            return std::find(list.begin(), list.end(), keysym) != list.end();
        };
        for (xkb_keysym_t keysym : needed) {
            if (keysym == XKB_KEY_NoSymbol || contains(codes, keysym)) {
                continue;
            }
            unsigned chosen = 0;
            for (unsigned code = 1; code <= wayland::kMaxCode && chosen == 0; ++code) {
                if (codes[code] == XKB_KEY_NoSymbol) {
                    chosen = code;
                }
            }
            // No free code: the least recently used key of a character this text does not need.
            if (chosen == 0) {
                for (unsigned code = 1; code <= wayland::kMaxCode; ++code) {
                    const xkb_keysym_t old = codes[code];
                    if (wayland::StandardCode(old) == 0 && !contains(needed, old) && !contains(held, old) &&
                        (chosen == 0 || lastUse[code] < lastUse[chosen])) {
                        chosen = code;
                    }
                }
            }
            if (chosen == 0) {
                break; // more different keys at once than a keymap holds
            }
            codes[chosen] = keysym;
            lastUse[chosen] = 0;
            changed = true;
        }
        return !changed || Upload(codes);
    }

    void Key(unsigned code, bool down)
    {
        zwp_virtual_keyboard_v1_key(keyboard, Now(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        const xkb_keysym_t keysym = at[code];
        if (ModifierMask(keysym) != 0) {
            const auto it = std::find(held.begin(), held.end(), keysym);
            if (down && it == held.end()) {
                held.push_back(keysym);
            } else if (!down && it != held.end()) {
                held.erase(it);
            }
            depressed = 0;
            for (xkb_keysym_t h : held) {
                depressed |= ModifierMask(h);
            }
            zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, 0);
        }
        if (down) {
            lastUse[code] = ++pressed;
        } else {
            // One key at a time: the compositor has passed it on before the next one, so no program
            // is flooded with more keys than it reads.
            wl_display_roundtrip(display);
            const auto next = lastKey + keyInterval;
            if (const auto now = std::chrono::steady_clock::now(); now < next) {
                std::this_thread::sleep_until(next);
            }
            lastKey = std::chrono::steady_clock::now();
        }
    }

    void ReleaseHeld()
    {
        while (!held.empty()) {
            if (const unsigned code = Find(held.back())) {
                Key(code, false);
            } else {
                held.pop_back();
            }
        }
    }
};

WaylandKeystrokes::WaylandKeystrokes() : m(std::make_unique<Impl>()) {}

WaylandKeystrokes::~WaylandKeystrokes() = default;

bool WaylandKeystrokes::Available() const
{
    return m->Usable();
}

void WaylandKeystrokes::SetSettleTime(std::chrono::milliseconds time)
{
    m->settle = time;
}

void WaylandKeystrokes::KeyEvent(int virtualKey, bool down, bool extended)
{
    if (!m->Usable()) {
        return;
    }
    const xkb_keysym_t keysym = KeysymForVirtualKey(virtualKey, extended);
    if (keysym == XKB_KEY_NoSymbol) {
        return;
    }
    if (!down && !m->Find(keysym)) {
        return; // never pressed with this keymap
    }
    if (!m->Ensure({keysym})) {
        return;
    }
    if (const unsigned code = m->Find(keysym)) {
        m->Key(code, down);
    }
}

bool WaylandKeystrokes::TypeCharacter(char32_t character, bool addShift)
{
    (void)addShift; // every character has a key of its own: no level needs Shift
    const xkb_keysym_t keysym = KeysymOfCharacter(character);
    if (!m->Usable() || keysym == XKB_KEY_NoSymbol || !m->Ensure({keysym})) {
        return false;
    }
    const unsigned code = m->Find(keysym);
    if (code == 0) {
        return false;
    }
    m->Key(code, true);
    m->Key(code, false);
    return m->Usable();
}

void WaylandKeystrokes::Prepare(std::u32string_view characters)
{
    if (!m->Usable()) {
        return;
    }
    // Enter too: a text types "|" as Enter.
    std::vector<xkb_keysym_t> needed = {XKB_KEY_Return};
    for (char32_t character : characters) {
        const xkb_keysym_t keysym = KeysymOfCharacter(character);
        if (keysym != XKB_KEY_NoSymbol && std::find(needed.begin(), needed.end(), keysym) == needed.end()) {
            needed.push_back(keysym);
        }
    }
    m->Ensure(needed); // as many as fit; the others come when typed
}

void WaylandKeystrokes::Flush()
{
    if (!m->Usable()) {
        return;
    }
    wl_display_roundtrip(m->display);
    // The text's keys leave the keymap once it is typed (the next text brings its own); a modifier
    // still held keeps its key.
    if (m->held.empty()) {
        Impl::Codes codes{};
        for (const wayland::Key& key : wayland::StandardKeys()) {
            codes[key.code] = key.keysym;
        }
        if (codes != m->at) {
            m->Upload(codes, false);
        }
    }
}

} // namespace kvf::platform
