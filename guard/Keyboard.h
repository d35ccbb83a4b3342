#pragma once
// Keystroke synthesis: the only place that produces synthetic input.

#include "platform/Keystrokes.h"

#include <string_view>

namespace kvf::guard {

enum Modifier : unsigned {
    ShiftModifier = 1,
    AltModifier = 2,
    CtrlModifier = 4,
};

// Virtual-key numbers the text codes use.
inline constexpr int kVkEnter = 13;
inline constexpr int kVkShift = 16;
inline constexpr int kVkCtrl = 17;
inline constexpr int kVkAlt = 18;
inline constexpr int kVkV = 86;

// One press and release of the key with the given modifiers (any of Modifier) held around it.
void PressKeyWithModifiers(platform::Keystrokes& keys, int virtualKey, unsigned modifiers, bool extended);

// Types Windows-1252 text into the focused window, byte by byte: 124 is Enter; 0..31 the key of that number,
// pressed and released; every other byte the character it stands for (ä to ÿ included), with Shift held
// around it alone when the layout needs it, so no modifier is down while another byte is typed. False when
// a character could not be typed on this display (the rest is typed all the same).
bool TypeText(platform::Keystrokes& keys, std::string_view text);

} // namespace kvf::guard
