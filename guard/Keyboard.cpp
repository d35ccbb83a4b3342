#include "guard/Keyboard.h"

#include "core/Secure.h"

#include <array>
#include <string>

namespace kvf::guard {
namespace {

struct ModifierKey
{
    Modifier modifier;
    int virtualKey;
};

// Pressed in this order, released in the reverse order.
constexpr std::array<ModifierKey, 3> kModifierKeys = {{
    {CtrlModifier, kVkCtrl},
    {ShiftModifier, kVkShift},
    {AltModifier, kVkAlt},
}};

// Windows-1252 0x80..0x9F; the five bytes it leaves undefined stay the C1 controls of that value.
constexpr std::array<char16_t, 32> kHighCharacters = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

void Tap(platform::Keystrokes& keys, int virtualKey)
{
    keys.KeyEvent(virtualKey, true, false);
    keys.KeyEvent(virtualKey, false, false);
}

char32_t CharacterOf(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0) {
        return kHighCharacters[byte - 0x80];
    }
    return byte; // the rest of Windows-1252 equals Latin-1
}

// Bytes below 32 are keys; 124 is Enter.
bool IsCharacter(unsigned char byte)
{
    return byte >= 32 && byte != 124;
}

} // namespace

void PressKeyWithModifiers(platform::Keystrokes& keys, int virtualKey, unsigned modifiers, bool extended)
{
    for (const auto& entry : kModifierKeys) {
        if (modifiers & entry.modifier) {
            keys.KeyEvent(entry.virtualKey, true, false);
        }
    }
    keys.KeyEvent(virtualKey, true, extended);
    keys.KeyEvent(virtualKey, false, extended);
    for (auto it = kModifierKeys.rbegin(); it != kModifierKeys.rend(); ++it) {
        if (modifiers & it->modifier) {
            keys.KeyEvent(it->virtualKey, false, false);
        }
    }
    keys.Flush();
}

bool TypeText(platform::Keystrokes& keys, std::string_view text)
{
    std::u32string typed;
    typed.reserve(text.size());
    for (char byte : text) {
        if (IsCharacter(static_cast<unsigned char>(byte))) {
            typed.push_back(CharacterOf(static_cast<unsigned char>(byte)));
        }
    }
    keys.Prepare(typed);
    core::WipeBytes(typed.data(), typed.size() * sizeof(char32_t));

    bool all = true;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 124) {
            Tap(keys, kVkEnter);
        } else if (byte < 32) {
            Tap(keys, byte);
        } else if (!keys.TypeCharacter(CharacterOf(byte), true)) {
            all = false;
        }
    }
    keys.Flush();
    return all;
}

} // namespace kvf::guard
