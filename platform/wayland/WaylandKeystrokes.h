#pragma once
// Keystrokes through the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1, offered by wlroots
// compositors such as sway, Hyprland, river, labwc) on the program's own Wayland connection.

#include "platform/Keystrokes.h"

#include <chrono>
#include <memory>

namespace kvf::platform {

class WaylandKeystrokes final : public Keystrokes
{
public:
    // Connects to $WAYLAND_DISPLAY. Without a compositor, a seat or the protocol, Available() is false
    // and every call does nothing.
    WaylandKeystrokes();
    ~WaylandKeystrokes() override;
    WaylandKeystrokes(const WaylandKeystrokes&) = delete;
    WaylandKeystrokes& operator=(const WaylandKeystrokes&) = delete;

    bool Available() const override;
    void KeyEvent(int virtualKey, bool down, bool extended) override;
    bool TypeCharacter(char32_t character, bool addShift) override;
    void Prepare(std::u32string_view characters) override;
    void Flush() override;

    // How long the compositor and the focused program get to take in a new keymap before its first key.
    void SetSettleTime(std::chrono::milliseconds time);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace kvf::platform
