#include "core/Cp1252.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvf::core;

namespace {

struct Pair
{
    const char* utf8;
    const char* cp1252;
};

// The letters that differ from Latin-1 (0x80-0x9F) are where a wrong table shows.
const Pair kPairs[] = {
    {"", ""},
    {"plain ASCII 123", "plain ASCII 123"},
    {"Schl\xC3\xBC"
     "ssel",
     "Schl\xFCssel"},
    {"\xE2\x82\xAC", "\x80"},         // euro sign
    {"\xE2\x80\x9A", "\x82"},         // single low-9 quotation mark
    {"\xC5\x92uvre", "\x8Cuvre"},     // OE ligature
    {"\xE2\x80\x93", "\x96"},         // en dash
    {"\xC5\xB8", "\x9F"},             // Y with diaeresis
    {"\xC3\xBF", "\xFF"},             // y with diaeresis (Latin-1 half)
    {"\xC2\xA0\xC2\xB5", "\xA0\xB5"}, // no-break space, micro sign
    {"\xC2\x81\xC2\x9D", "\x81\x9D"}, // bytes the code page leaves undefined
};

TEST(Cp1252, ConvertsBothWays)
{
    for (const auto& p : kPairs) {
        SCOPED_TRACE(p.cp1252);
        EXPECT_EQ(Cp1252ToUtf8(p.cp1252), p.utf8);
        kvf::core::SecureString back;
        ASSERT_TRUE(Utf8ToCp1252(p.utf8, back));
        EXPECT_EQ(back, p.cp1252);
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    kvf::core::SecureString back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
}

const struct
{
    const char* utf8;
    char32_t bad;
} kRefused[] = {
    {"\xC2\x80", 0x80},               // the C1 control U+0080 (0x80 is the euro sign here)
    {"ok \xE4\xB8\xAD", 0x4E2D},      // a CJK letter after valid text
    {"\xF0\x9F\x94\x91", 0x1F511},    // outside the BMP
    {"\xC4\x80", 0x100},              // first letter past Latin-1
    {"\xC0\xAF", 0xFFFD},             // overlong
    {"\xED\xA0\x80", 0xFFFD},         // surrogate
    {"\xE2\x82", 0xFFFD},             // truncated at the end
    {"\x80", 0xFFFD},                 // lone continuation byte
    {"\xF8\x88\x80\x80\x80", 0xFFFD}, // five-byte form
};

TEST(Cp1252, RefusesWhatItCannotHoldAndNamesIt)
{
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.utf8);
        char32_t bad = 0;
        kvf::core::SecureString out = "left over";
        EXPECT_FALSE(Utf8ToCp1252(c.utf8, out, &bad));
        EXPECT_EQ(bad, c.bad);
        EXPECT_TRUE(out.empty());
    }
}

// Every key (vault, container, kvf-cli) goes through this one conversion.
TEST(Cp1252, KeyToCp1252GivesTheKeyBytesOrNamesTheRefusedCharacter)
{
    EXPECT_EQ(KeyToCp1252("Schl\xC3\xBC"
                          "ssel \xE2\x82\xAC"),
              "Schl\xFCssel \x80");
    EXPECT_EQ(KeyToCp1252(""), "");
    for (const auto& c : kRefused) {
        SCOPED_TRACE(c.utf8);
        try {
            KeyToCp1252(c.utf8);
            ADD_FAILURE() << "accepted";
        } catch (const KeyCharacterError& e) {
            EXPECT_EQ(e.Character(), c.bad);
            const std::string expected = c.bad == 0xFFFD ? "not valid UTF-8" : CodePointText(c.bad);
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

} // namespace
