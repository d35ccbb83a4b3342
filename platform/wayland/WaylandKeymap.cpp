#include "platform/wayland/WaylandKeymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <memory>

namespace kvf::platform::wayland {
namespace {

struct ContextDeleter
{
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter
{
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

const char* ModifierOf(xkb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return "Shift";
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return "Control";
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return "Mod1";
    default:
        return nullptr;
    }
}

struct StandardKey
{
    xkb_keysym_t keysym;
    unsigned code;
};

// Evdev codes of a US keyboard (linux/input-event-codes.h).
constexpr StandardKey kStandardKeys[] = {
    {XKB_KEY_Escape, 1},     {XKB_KEY_BackSpace, 14}, {XKB_KEY_Tab, 15},       {XKB_KEY_Return, 28},
    {XKB_KEY_Control_L, 29}, {XKB_KEY_Shift_L, 42},   {XKB_KEY_Shift_R, 54},   {XKB_KEY_Alt_L, 56},
    {XKB_KEY_space, 57},     {XKB_KEY_KP_Enter, 96},  {XKB_KEY_Control_R, 97}, {XKB_KEY_Alt_R, 100},
    {XKB_KEY_Home, 102},     {XKB_KEY_Up, 103},       {XKB_KEY_Prior, 104},    {XKB_KEY_Left, 105},
    {XKB_KEY_Right, 106},    {XKB_KEY_End, 107},      {XKB_KEY_Down, 108},     {XKB_KEY_Next, 109},
    {XKB_KEY_Insert, 110},   {XKB_KEY_Delete, 111},
};

// Letter rows of a US keyboard from their first code.
constexpr const char* kLetterRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr unsigned kLetterRowStart[] = {16, 30, 44};

} // namespace

unsigned StandardCode(xkb_keysym_t keysym)
{
    if (keysym >= XKB_KEY_1 && keysym <= XKB_KEY_9) {
        return 2 + (keysym - XKB_KEY_1);
    }
    if (keysym == XKB_KEY_0) {
        return 11;
    }
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) {
        for (std::size_t row = 0; row < 3; ++row) {
            for (unsigned i = 0; kLetterRows[row][i] != 0; ++i) {
                if (static_cast<xkb_keysym_t>(kLetterRows[row][i]) == keysym) {
                    return kLetterRowStart[row] + i;
                }
            }
        }
    }
    for (const auto& entry : kStandardKeys) {
        if (entry.keysym == keysym) {
            return entry.code;
        }
    }
    return 0;
}

std::vector<Key> StandardKeys()
{
    std::vector<Key> keys;
    for (const auto& entry : kStandardKeys) {
        keys.push_back({entry.code, entry.keysym});
    }
    for (xkb_keysym_t keysym = XKB_KEY_0; keysym <= XKB_KEY_9; ++keysym) {
        keys.push_back({StandardCode(keysym), keysym});
    }
    for (xkb_keysym_t keysym = XKB_KEY_a; keysym <= XKB_KEY_z; ++keysym) {
        keys.push_back({StandardCode(keysym), keysym});
    }
    return keys;
}

xkb_keysym_t KeysymOfCharacter(char32_t character)
{
    if (character < 0x20 || (character >= 0x7F && character < 0xA0) || character > 0x10FFFF) {
        return 0;
    }
    if (character <= 0xFF) {
        return character; // Latin-1 keysyms equal their code points
    }
    // The Unicode keysym, not the legacy one: toolkits map Unicode keysyms to their character by rule,
    // while legacy ones need a table entry (GTK 3's lacks "‰", XK_permille).
    return 0x01000000 + static_cast<xkb_keysym_t>(character);
}

std::string MakeKeymap(const std::vector<Key>& keys)
{
    // Self-contained (no include of the system's XKB files): one-level keys, modifier keys that set
    // their modifier.
    std::string keycodes = "xkb_keycodes \"kvf\" {\n minimum = 8;\n maximum = 255;\n";
    std::string symbols = "xkb_symbols \"kvf\" {\n";
    std::string modmap;
    char name[64];
    for (const Key& k : keys) {
        if (k.code < 1 || k.code > kMaxCode) {
            return {};
        }
        const std::string key = "<K" + std::to_string(k.code) + ">";
        keycodes += " " + key + " = " + std::to_string(k.code + 8) + ";\n";
        if (xkb_keysym_get_name(k.keysym, name, sizeof name) <= 0) {
            return {};
        }
        symbols += " key " + key + " { type = \"ONE_LEVEL\", symbols[Group1] = [ " + name + " ] };\n";
        if (const char* modifier = ModifierOf(k.keysym)) {
            modmap += " modifier_map " + std::string(modifier) + " { " + key + " };\n";
        }
    }
    const std::string text = "xkb_keymap {\n" + keycodes + "};\n" +
                             "xkb_types \"kvf\" {\n type \"ONE_LEVEL\" {\n  modifiers = none;\n"
                             "  level_name[Level1] = \"Any\";\n };\n};\n"
                             "xkb_compatibility \"kvf\" {\n interpret Any + AnyOf(all) {\n"
                             "  action = SetMods(modifiers = modMapMods, clearLocks);\n };\n};\n" +
                             symbols + modmap + "};\n};\n";

    // Compiled here first: a compositor drops a client whose keymap it cannot read. What goes out is
    // xkbcommon's own complete form of it.
    const std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES | XKB_CONTEXT_NO_DEFAULT_INCLUDES)));
    if (!context) {
        return {};
    }
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(xkb_keymap_new_from_string(
        context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return {};
    }
    char* serialized = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!serialized) {
        return {};
    }
    std::string result(serialized);
    free(serialized); // NOLINT(cppcoreguidelines-no-malloc): xkbcommon's allocation
    return result;
}

} // namespace kvf::platform::wayland
