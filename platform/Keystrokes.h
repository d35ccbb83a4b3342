#pragma once
// Synthetic keyboard input to whichever window has the keyboard focus.

#include <string_view>

namespace kvf::platform {

class Keystrokes
{
public:
    virtual ~Keystrokes() = default;

    // False where no keystrokes can be injected (no X server, or one without the XTest extension).
    virtual bool Available() const = 0;

    // One key-down or key-up event of a virtual key in the program's numbering (8 Backspace, 9 Tab,
    // 13 Enter, 16 Shift, 17 Ctrl, 18 Alt, 27 Escape, 33..46 navigation, 48..57 digits, 65..90 letters,
    // 112..123 F1..F12). extended picks the right-hand or keypad twin where there is one. A key this
    // keyboard does not have is left out.
    virtual void KeyEvent(int virtualKey, bool down, bool extended) = 0;

    // Presses and releases the key that gives `character` in the active keyboard layout. When the layout
    // needs Shift for it and addShift is true, Shift is held around the key. A character the layout
    // cannot give with at most Shift is still typed exactly. False when the character cannot be typed on
    // this display at all (no keysym for it, or no key to lend), so the caller can say so.
    virtual bool TypeCharacter(char32_t character, bool addShift) = 0;

    // The characters about to be typed, so that keys for them can be made ready at once. Optional.
    virtual void Prepare(std::u32string_view characters) { (void)characters; }

    // Hands every queued event over and puts the keyboard back the way it was.
    virtual void Flush() = 0;
};

} // namespace kvf::platform
