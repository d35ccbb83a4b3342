/*
 * Converts between Windows-1252 bytes and UTF-8 through a 32-entry table for bytes 0x80 to 0x9F;
 * every other byte stands for the code point of the same value. Cp1252ToUtf8 maps byte by byte.
 * Utf8ToCp1252 decodes with NextUtf8, maps each character back and refuses the whole text at the
 * first failure. FindUnstorable builds on that conversion and then looks for the separator 0xB5 or
 * a line break.
 */
#include "vault/Cp1252.h"
#include "vault/Utf8.h"

#include <array>

#include <string.h> // explicit_bzero

namespace kvf::vault {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToChar(unsigned char b)
{
    // E.g. 0xE9 gives U+00E9, while 0x85 takes kHigh[5].
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char32_t{b};
}

std::optional<unsigned char> CharToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    // A linear search: the table index i gives the byte 0x80 + i. A code point from 0x80 to 0x9F
    // converts only when the table holds it.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // A rough guess: bytes of 0x80 and above take two or three UTF-8 bytes, and the string grows
    // further if needed.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        AppendUtf8(out, ByteToChar(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, char32_t* firstBad)
{
    std::string out;
    out.reserve(utf8.size());
    // Key texts pass through here: what was converted before a refusal is wiped, not just freed.
    const auto refuse = [&out] {
        // Wipes the bytes converted so far before out is destroyed.
        explicit_bzero(out.data(), out.size());
        return std::nullopt;
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = NextUtf8(utf8, pos);
        if (!c) {
            if (firstBad) {
                *firstBad = 0xFFFD;
            }
            return refuse();
        }
        const auto b = CharToByte(*c);
        if (!b) {
            if (firstBad) {
                *firstBad = *c;
            }
            return refuse();
        }
        out += static_cast<char>(*b);
    }
    return out;
}

std::optional<char32_t> FindUnstorable(std::string_view utf8)
{
    char32_t bad = 0;
    const auto bytes = Utf8ToCp1252(utf8, &bad);
    if (!bytes) {
        return bad;
    }
    // Reached only when the whole text converted; e.g. "ab\r" returns U+000D.
    for (char ch : *bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0xB5 || b == '\r' || b == '\n') {
            return ByteToChar(b);
        }
    }
    return std::nullopt;
}

} // namespace kvf::vault
