/*
 * Checks that FindUnstorable returns nothing for storable UTF-8 text and returns the offending
 * code point otherwise.
 */
#include "vault/FieldRule.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kvf::vault;

namespace {

TEST(FieldRule, FindsWhatAVaultFieldCannotHold)
{
    const struct
    {
        const char* utf8;
        std::optional<char32_t> bad;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC", std::nullopt},
        {"", std::nullopt},
        {"10 \xC2\xB5m", 0xB5}, // the field separator
        {"two\nlines", U'\n'},
        {"cr\r", U'\r'},
        {"\xE4\xB8\xAD", 0x4E2D},
    };
    for (const auto& c : cases) {
        // Labels any failure with its input, so the failing case can be told apart.
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(FindUnstorable(c.utf8), c.bad);
    }
}

} // namespace
