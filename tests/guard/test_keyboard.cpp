// TypeText's byte table and PressKeyWithModifiers, against a recording keyboard.
#include "guard/Keyboard.h"
#include "platform/fake/FakeKeystrokes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvf::platform::fake::FakeKeystrokes;

// Runs TypeText on a fresh recording keyboard and returns only what it recorded. TypeText's return
// value is dropped. Each call starts from an empty record, so one table row cannot leak events
// into the next.
QStringList Typed(const std::string& bytes)
{
    FakeKeystrokes keys;
    kvf::guard::TypeText(keys, bytes);
    return keys.events;
}

// Splits a row's expected text on spaces and drops empty pieces, so the table may use any spacing.
// The comparison then joins both sides with single spaces, so only the order and spelling of the
// events count.
QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// One row of the table. The name becomes the test's suffix, bytes is the raw input and events is
// the expected record. bytes is a std::string so that a row can build it with an explicit length.
struct TypeCase
{
    const char* name;
    std::string bytes;
    const char* events;
};

class TypeTextTable : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(TypeTextTable, ProducesTheKeysOfTheTable)
{
    // Both sides are compared as std::string, so a failure prints the two event lists as readable
    // text.
    EXPECT_EQ(Typed(GetParam().bytes).join(u' ').toStdString(), Words(GetParam().events).join(u' ').toStdString());
}

// The lambda names each instantiated test after its row's name. Every name must therefore be
// unique and made only of characters gtest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TypeTextTable,
    ::testing::Values(
        TypeCase{"Characters", "aZ 9", "c:a/shift c:Z/shift c: /shift c:9/shift flush"},
        TypeCase{"BarIsEnter", "a|b", "c:a/shift v13+ v13- c:b/shift flush"},
        TypeCase{"ControlBytesAreKeys", std::string("\b\t\r\x1b", 4), "v8+ v8- v9+ v9- v13+ v13- v27+ v27- flush"},
        // Shift, Ctrl and Alt bytes are pressed and released at once: nothing typed after them is modified.
        TypeCase{"ModifierBytesAreTapped",
                 std::string("\x10"
                             "a\x11"
                             "b\x12"
                             "c"),
                 "v16+ v16- c:a/shift v17+ v17- c:b/shift v18+ v18- c:c/shift flush"},
        TypeCase{"Windows1252Characters", "\x80\x89\xA0\x9F", "c:€/shift c:‰/shift c:\u00A0/shift c:Ÿ/shift flush"},
        // Once function keys, navigation keys and modifier presses; they are letters.
        TypeCase{"AccentedLettersAreLetters", "x\xE4yz\xEF\xF0\xF6\xF9\xFA\xFB\xFC\xFD\xFE\xFF",
                 "c:x/shift c:ä/shift c:y/shift c:z/shift c:ï/shift c:ð/shift c:ö/shift c:ù/shift c:ú/shift "
                 "c:û/shift c:ü/shift c:ý/shift c:þ/shift c:ÿ/shift flush"},
        TypeCase{"StreetName",
                 "Gr\xFC\xDF"
                 "e-Stra\xDF"
                 "e1",
                 "c:G/shift c:r/shift c:ü/shift c:ß/shift c:e/shift c:-/shift c:S/shift c:t/shift c:r/shift c:a/shift "
                 "c:ß/shift c:e/shift c:1/shift flush"},
        TypeCase{"Empty", "", "flush"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte from 32 to 255 but "|" is the one Windows-1252 character it stands for, typed alone: no key
// event (so no modifier) comes between two characters.
TEST(TypeText, EveryByteFrom32To255IsItsCharacter)
{
    // The code points are laid out so that the entry for byte b sits at index b - 32.
    std::u32string expected;
    for (char32_t c = 32; c < 0x80; ++c) {
        expected.push_back(c);
    }
    // 0x80..0x9F; the five bytes Windows-1252 leaves undefined stay the C1 controls of that value.
    for (char32_t c : QStringLiteral("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ").toStdU32String()) {
        expected.push_back(c);
    }
    for (char32_t c = 0xA0; c <= 0xFF; ++c) {
        expected.push_back(c);
    }
    // 96 entries for 32..127, 32 for 0x80..0x9F and 96 for 0xA0..0xFF. A literal that is too long
    // or too short in the middle block fails here, before the index b - 32 could read past the
    // end.
    ASSERT_EQ(expected.size(), 224u);
    std::string bytes;
    QStringList events;
    for (int b = 32; b <= 255; ++b) {
        // 124 is skipped because TypeText turns it into a key tap, not a character, as the
        // BarIsEnter row shows.
        if (b == 124) {
            continue;
        }
        bytes.push_back(static_cast<char>(b));
        // For example, byte 0x89 (137) reads expected[105], which is the tenth entry of the middle
        // block.
        const char32_t character[] = {expected[static_cast<std::size_t>(b - 32)]};
        events << QStringLiteral("c:") + QString::fromUcs4(character, 1) + QStringLiteral("/shift");
    }
    // The record ends with a single flush after all the characters, as in every table row, the
    // empty one included.
    events << QStringLiteral("flush");
    FakeKeystrokes keys;
    EXPECT_TRUE(kvf::guard::TypeText(keys, bytes));
    EXPECT_EQ(keys.events.join(u' ').toStdString(), events.join(u' ').toStdString());
}

// A keyboard on which "‰" cannot be typed.
class NoPermille : public FakeKeystrokes
{
public:
    // Records the character exactly as the base class does and only then reports a failure for
    // that one character. A test can therefore see that an untypable character is still attempted.
    bool TypeCharacter(char32_t character, bool addShift) override
    {
        FakeKeystrokes::TypeCharacter(character, addShift);
        return character != U'‰';
    }
};

TEST(TypeText, AnswersWhetherEveryCharacterCouldBeTypedAndTypesTheRest)
{
    NoPermille keys;
    // One character that fails makes the whole result false, yet the character after it and the
    // Enter tap are still typed.
    EXPECT_FALSE(kvf::guard::TypeText(keys, "1\x89"
                                            "2|"));
    EXPECT_EQ(keys.events.join(u' ').toStdString(), "c:1/shift c:‰/shift c:2/shift v13+ v13- flush");
    NoPermille other;
    // The same kind of keyboard returns true for text without that character, so the false above
    // comes from the character and not from the keyboard.
    EXPECT_TRUE(kvf::guard::TypeText(other, "12\xE4|"));
}

TEST(TypeText, PreparesTheCharactersItWillType)
{
    FakeKeystrokes keys;
    // prepared holds, in order, only the bytes that are typed as characters. The bar and the tab
    // become keys, which leaves five of the seven bytes.
    kvf::guard::TypeText(keys, "a|\xE4\x80"
                               "b\xFA\t");
    EXPECT_EQ(keys.prepared, U"aä€bú");
}

TEST(PressKeyWithModifiers, HoldsModifiersInTableOrderAndReleasesInReverse)
{
    using namespace kvf::guard;
    const struct
    {
        unsigned modifiers;
        bool extended;
        const char* events;
    } cases[] = {
        {CtrlModifier, false, "v17+ v86+ v86- v17- flush"},
        {0, true, "v86x+ v86x- flush"},
        {ShiftModifier | AltModifier | CtrlModifier, false, "v17+ v16+ v18+ v86+ v86- v18- v16- v17- flush"},
    };
    // Each case uses a new keyboard, so its record holds this one press only. In the third case
    // the modifiers go down in the same order whatever order the flags are ORed in, and the
    // extended flag shows as an x after the key number.
    for (const auto& c : cases) {
        FakeKeystrokes keys;
        PressKeyWithModifiers(keys, kVkV, c.modifiers, c.extended);
        EXPECT_EQ(keys.events.join(u' ').toStdString(), c.events);
    }
}

} // namespace
