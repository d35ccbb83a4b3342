#pragma once
// Keystrokes injected with the XTest extension into the X server of $DISPLAY.

#include "platform/Keystrokes.h"

#include <chrono>
#include <memory>

namespace kvf::platform {

class XTestKeystrokes final : public Keystrokes
{
public:
    // displayName: nullptr means $DISPLAY. Without a display or XTest, Available() is false and every
    // call does nothing.
    explicit XTestKeystrokes(const char* displayName = nullptr);
    ~XTestKeystrokes() override;
    XTestKeystrokes(const XTestKeystrokes&) = delete;
    XTestKeystrokes& operator=(const XTestKeystrokes&) = delete;

    bool Available() const override;
    void KeyEvent(int virtualKey, bool down, bool extended) override;
    bool TypeCharacter(char32_t character, bool addShift) override;
    void Prepare(std::u32string_view characters) override;
    void Flush() override;

    // How long other programs get to act on keys typed through a borrowed key before that key is
    // given another character or put back.
    void SetSettleTime(std::chrono::milliseconds time);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The X keysym of a Unicode character: the legacy keysym where X defines one that toolkits read, else the
// Unicode keysym (0x01000000 + code point). 0 for a control character.
unsigned long KeysymForCharacter(char32_t character);

} // namespace kvf::platform
