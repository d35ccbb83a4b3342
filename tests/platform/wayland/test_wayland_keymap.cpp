/*
 * Compiles the keymap text that the Wayland keyboard code generates with libxkbcommon, and checks
 * what a client would read from it. Each key must give its keysym, and the modifier keys must act
 * as modifiers. It also checks that shortcut keys keep the codes of a US keyboard, that control
 * characters get no keysym, and that out-of-range codes give no keymap. Compiled owns the xkb
 * context, keymap and state through unique_ptr deleters. The members are declared in that order,
 * so the context is made first and destroyed last.
 */
#include "platform/wayland/WaylandKeymap.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using kvf::platform::wayland::Key;
using kvf::platform::wayland::KeysymOfCharacter;
using kvf::platform::wayland::kMaxCode;
using kvf::platform::wayland::MakeKeymap;
using kvf::platform::wayland::StandardCode;
using kvf::platform::wayland::StandardKeys;

struct Compiled
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state{nullptr, &xkb_state_unref};

    explicit Compiled(const std::string& text)
    {
        keymap.reset(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
        // A state is made only if the text compiled, so a null state is how a test sees a failed
        // compile.
        if (keymap) {
            state.reset(xkb_state_new(keymap.get()));
        }
    }
    // What a program reads from the key with this evdev code, as the compositor hands it on.
    xkb_keysym_t Keysym(unsigned code) const { return xkb_state_key_get_one_sym(state.get(), code + 8); }
};

// The keymap as the compositor and the target read it: every key gives its keysym, characters beyond
// Latin-1 included, and the modifier keys are modifiers (Ctrl+V needs Control).
TEST(WaylandKeymap, EveryKeyGivesItsKeysymAndModifierKeysAreModifiers)
{
    std::vector<Key> keys = StandardKeys();
    const std::vector<char32_t> characters = {U'é', U'€', U'‰', U'Ÿ', U'|', U'µ', U'ß'};
    // Puts the extra characters on codes 200 and up, one each; the UTF-32 check below counts them
    // by the same numbering.
    unsigned code = 200;
    for (char32_t c : characters) {
        keys.push_back({code++, KeysymOfCharacter(c)});
    }
    // The highest allowed code must still compile and keep its key.
    keys.push_back({kMaxCode, XKB_KEY_F12});
    const Compiled compiled(MakeKeymap(keys));
    ASSERT_TRUE(compiled.state) << "the keymap does not compile";
    for (const Key& key : keys) {
        EXPECT_EQ(compiled.Keysym(key.code), key.keysym) << "code " << key.code;
    }
    // Besides the keysym, each extra key must turn back into the very character it was made for.
    for (std::size_t i = 0; i < characters.size(); ++i) {
        EXPECT_EQ(xkb_keysym_to_utf32(compiled.Keysym(200 + static_cast<unsigned>(i))),
                  static_cast<uint32_t>(characters[i]));
    }
    // Presses left Control through its standard code (plus 8); Ctrl must then be active as a
    // depressed modifier.
    xkb_state_update_key(compiled.state.get(), StandardCode(XKB_KEY_Control_L) + 8, XKB_KEY_DOWN);
    EXPECT_EQ(xkb_state_mod_name_is_active(compiled.state.get(), XKB_MOD_NAME_CTRL, XKB_STATE_MODS_DEPRESSED), 1);
}

// Toolkits match Enter and Ctrl+V by the codes of the keymap they saw first (a US keyboard's).
TEST(WaylandKeymap, ShortcutKeysKeepTheCodesOfAUsKeyboard)
{
    EXPECT_EQ(StandardCode(XKB_KEY_Return), 28u);
    EXPECT_EQ(StandardCode(XKB_KEY_v), 47u);
    EXPECT_EQ(StandardCode(XKB_KEY_a), 30u);
    EXPECT_EQ(StandardCode(XKB_KEY_q), 16u);
    EXPECT_EQ(StandardCode(XKB_KEY_1), 2u);
    EXPECT_EQ(StandardCode(XKB_KEY_0), 11u);
    EXPECT_EQ(StandardCode(XKB_KEY_Control_L), 29u);
    // A character with no key on the standard keyboard gets code 0.
    EXPECT_EQ(StandardCode(XKB_KEY_EuroSign), 0u);
    std::vector<unsigned> seen;
    for (const Key& key : StandardKeys()) {
        // Each standard key must have a code of its own, or two keysyms would share a key.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), key.code), 0) << "code " << key.code << " twice";
        seen.push_back(key.code);
    }
}

TEST(WaylandKeymap, ControlCharactersHaveNoKeyAndBadCodesNoKeymap)
{
    for (char32_t c : {U'\0', U'\t', U'\r', U'\x7F', U'\x81', U'\x9F'}) {
        EXPECT_EQ(KeysymOfCharacter(c), 0u) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(KeysymOfCharacter(U' '), static_cast<xkb_keysym_t>(XKB_KEY_space));
    // A character without a legacy keysym gets the Unicode keysym, which is 0x01000000 plus the
    // code point.
    EXPECT_EQ(KeysymOfCharacter(U'€'), 0x010020ACu);
    // Code 0 and kMaxCode + 1 fall outside the range and give empty text. Code 1 is accepted.
    EXPECT_TRUE(MakeKeymap({{0, XKB_KEY_a}}).empty());
    EXPECT_TRUE(MakeKeymap({{kMaxCode + 1, XKB_KEY_a}}).empty());
    EXPECT_FALSE(MakeKeymap({{1, XKB_KEY_a}}).empty());
}

} // namespace
