// TypeText's byte table and PressKeyWithModifiers, against a recording keyboard.
#include "guard/Keyboard.h"
#include "platform/fake/FakeKeystrokes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kvf::platform::fake::FakeKeystrokes;

QStringList Typed(const std::string& bytes)
{
    FakeKeystrokes keys;
    kvf::guard::TypeText(keys, bytes);
    return keys.events;
}

QStringList Words(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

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
    EXPECT_EQ(Typed(GetParam().bytes).join(u' ').toStdString(), Words(GetParam().events).join(u' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, TypeTextTable,
    ::testing::Values(
        TypeCase{"Characters", "aZ 9", "c:a/shift c:Z/shift c: /shift c:9/shift flush"},
        TypeCase{"BarIsEnter", "a|b", "c:a/shift v13+ v13- c:b/shift flush"},
        TypeCase{"ControlBytesAreKeys", std::string("\b\t\r\x1b", 4), "v8+ v8- v9+ v9- v13+ v13- v27+ v27- flush"},
        TypeCase{"FunctionKeys", "\xE4\xEF", "v112+ v112- v123+ v123- flush"},
        TypeCase{"NavigationKeys", "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9",
                 "v36+ v36- v35+ v35- v38+ v38- v40+ v40- v37+ v37- v39+ v39- v33+ v33- v34+ v34- v45+ v45- v46+ "
                 "v46- flush"},
        TypeCase{"ModifiersPressedAndReleased",
                 "\xFA"
                 "a\xFB"
                 "b",
                 "v16+ c:a v16- c:b/shift flush"},
        TypeCase{"AnyUpCodeClearsTheHeldFlag",
                 "\xFC\xFA\xFB"
                 "a\xFD",
                 "v17+ v16+ v16- c:a/shift v17- flush"},
        // A modifier the text leaves down is released at the end, last pressed first.
        TypeCase{"LeftDownModifiersReleased",
                 "\xFA\xFC\xFE"
                 "x",
                 "v16+ v17+ v18+ c:x v18- v17- v16- flush"},
        TypeCase{"ReleasedModifierNotReleasedAgain",
                 "\xFC"
                 "c\xFD",
                 "v17+ c:c v17- flush"},
        TypeCase{"Windows1252Characters", "\x80\xE3\xA0\x9F", "c:€/shift c:ã/shift c:\u00A0/shift c:Ÿ/shift flush"},
        TypeCase{"Empty", "", "flush"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TypeText, PreparesTheCharactersItWillType)
{
    FakeKeystrokes keys;
    kvf::guard::TypeText(keys, "a|\xE4\x80"
                               "b\xFA");
    EXPECT_EQ(keys.prepared, U"a€b");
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
    for (const auto& c : cases) {
        FakeKeystrokes keys;
        PressKeyWithModifiers(keys, kVkV, c.modifiers, c.extended);
        EXPECT_EQ(keys.events.join(u' ').toStdString(), c.events);
    }
}

} // namespace
