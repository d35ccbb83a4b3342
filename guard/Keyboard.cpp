/*
 * Turns key requests into platform keystroke events. PressKeyWithModifiers wraps one key in Ctrl,
 * Shift and Alt. TypeText walks Windows-1252 text byte by byte, and each byte becomes a key tap, a
 * held modifier or a typed character. Both end with Flush, so the queued events are handed over
 * once per call.
 */
#include "guard/Keyboard.h"

#include "core/Cp1252.h"
#include "core/Secure.h"

#include <QString>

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

// 240..249
constexpr std::array<int, 10> kNavigationKeys = {36, 35, 38, 40, 37, 39, 33, 34, 45, 46};

// 250..255: Shift down, Shift up, Ctrl down, Ctrl up, Alt down, Alt up.
constexpr std::array<int, 3> kTextModifierKeys = {kVkShift, kVkCtrl, kVkAlt};

// Sends down then up with no Flush; the caller flushes once at the end.
void Tap(platform::Keystrokes& keys, int virtualKey)
{
    keys.KeyEvent(virtualKey, true, false);
    keys.KeyEvent(virtualKey, false, false);
}

// Bytes 0x80..0x9F go through the Windows-1252 converter, and the first UTF-16 unit of the result
// is used; an empty result gives 0.
char32_t CharacterOf(unsigned char byte)
{
    if (byte < 0x80 || byte >= 0xA0) {
        return byte; // the rest of Windows-1252 equals Latin-1
    }
    const QString character = QString::fromStdString(core::Cp1252ToUtf8(std::string(1, static_cast<char>(byte))));
    return character.isEmpty() ? 0 : character[0].unicode();
}

// These are the bytes TypeText types as characters; 124 and 228..255 are key codes, and 0..31 are
// key numbers.
bool IsCharacter(unsigned char byte)
{
    return byte >= 32 && byte <= 227 && byte != 124;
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

void TypeText(platform::Keystrokes& keys, std::string_view text)
{
    std::u32string typed;
    typed.reserve(text.size());
    for (char byte : text) {
        if (IsCharacter(static_cast<unsigned char>(byte))) {
            typed.push_back(CharacterOf(static_cast<unsigned char>(byte)));
        }
    }
    // The characters are announced before typing so keys can be readied, then this copy is wiped.
    keys.Prepare(typed);
    core::WipeBytes(typed.data(), typed.size() * sizeof(char32_t));

    bool held = false;
    std::array<bool, 3> down{}; // the text's own Shift, Ctrl, Alt
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 124) {
            Tap(keys, kVkEnter);
        } else if (byte >= 250) {
            // Two bytes per modifier, press first: 250 gives Shift down, 251 Shift up, 254 Alt
            // down.
            const std::size_t which = (byte - 250) / 2;
            const bool press = (byte - 250) % 2 == 0;
            keys.KeyEvent(kTextModifierKeys[which], press, false);
            down[which] = press;
            // held follows only the latest modifier byte: any press sets it and any release clears
            // it, and while it is set characters get no added Shift.
            held = press;
        } else if (byte >= 240) {
            Tap(keys, kNavigationKeys[byte - 240]);
        } else if (byte >= 228) {
            // 228..239 become keys 112..123, which are F1 to F12 in the platform numbering.
            Tap(keys, byte - 116);
        } else if (byte < 32) {
            Tap(keys, byte);
        } else {
            keys.TypeCharacter(CharacterOf(byte), !held);
        }
    }
    // A modifier pressed by the text and never released would stay down in the user's keyboard.
    for (std::size_t which = down.size(); which-- > 0;) {
        if (down[which]) {
            keys.KeyEvent(kTextModifierKeys[which], false, false);
        }
    }
    keys.Flush();
}

} // namespace kvf::guard
