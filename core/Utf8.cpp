/*
 * Decodes UTF-8 one character at a time, rejecting any bad sequence. It also formats a code point
 * as "U+XXXX" text, or as the quoted character followed by its code, for use in messages.
 */
#include "core/Utf8.h"

#include <cstdio>

namespace kvf::core {

std::optional<char32_t> NextUtf8(std::string_view s, std::size_t& pos)
{
    // pos must index a byte inside s. The lead byte sets how many continuation bytes follow and
    // supplies the top payload bits.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (pos + static_cast<std::size_t>(extra) >= s.size()) {
        return std::nullopt;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Example: "€" is E2 82 AC, so c goes from 0x02 to 0x82 and then to 0x20AC.
        c = (c << 6) | (b & 0x3F);
    }
    // kMin[extra] is the smallest value that needs that many continuation bytes. For example, C0
    // 80 decodes to 0 and is refused.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt; // overlong, out of range or a surrogate
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return c;
}

std::string CodePointText(char32_t c)
{
    char code[16];
    // Prints at least four hex digits: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

std::string QuotedCharacter(char32_t c)
{
    std::string text = "\"";
    AppendUtf8(text, c);
    return text + "\" (" + CodePointText(c) + ")";
}

} // namespace kvf::core
