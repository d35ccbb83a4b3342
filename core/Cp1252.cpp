/*
 * Converts between Windows-1252 bytes and UTF-8 through a 32-entry table for bytes 0x80..0x9F,
 * taking every other byte as the code point of equal value. Decoding appends each byte's character
 * with AppendUtf8. Encoding walks the text with NextUtf8, maps each character back and stops at
 * the first one that has no byte. KeyToCp1252 wraps the encoding and turns that failure into
 * KeyCharacterError.
 */
#include "core/Cp1252.h"
#include "core/Utf8.h"

#include <array>

namespace kvf::core {
namespace {

// 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToChar(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char32_t{b};
}

// Characters from U+0080 to U+009F and above U+00FF are looked up by a linear search of the table,
// and index i gives byte 0x80 + i; a character not in the table has no byte.
std::optional<unsigned char> CharToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<unsigned char>(c);
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

template <typename Out> void AppendAsUtf8(Out& out, std::string_view bytes)
{
    // Reserves a quarter more than the byte count for multi-byte sequences; AppendUtf8 may still
    // grow the string.
    out.reserve(out.size() + bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        AppendUtf8(out, ByteToChar(static_cast<unsigned char>(ch)));
    }
}

} // namespace

void AppendCp1252AsUtf8(SecureString& out, std::string_view bytes)
{
    AppendAsUtf8(out, bytes);
}

SecureString Cp1252ToUtf8Secure(std::string_view bytes)
{
    SecureString out;
    AppendAsUtf8(out, bytes);
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    AppendAsUtf8(out, bytes);
    return out;
}

bool Utf8ToCp1252(std::string_view utf8, SecureString& out, char32_t* firstBad)
{
    out.clear();
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto c = NextUtf8(utf8, pos);
        // Broken UTF-8 (c empty) fails just as an unmappable character does.
        const auto b = c ? CharToByte(*c) : std::nullopt;
        if (!b) {
            if (firstBad) {
                *firstBad = c ? *c : char32_t{0xFFFD};
            }
            // Cleared so that no partial key bytes reach the caller on failure.
            out.clear();
            return false;
        }
        out += static_cast<char>(*b);
    }
    return true;
}

namespace {

std::string KeyCharacterText(char32_t character)
{
    // 0xFFFD is the value Utf8ToCp1252 reports for broken UTF-8.
    if (character == 0xFFFD) {
        return "The key is not valid UTF-8 text";
    }
    return "The key holds the character " + QuotedCharacter(character) + ", which Windows-1252 cannot hold";
}

} // namespace

KeyCharacterError::KeyCharacterError(char32_t character)
    : std::runtime_error(KeyCharacterText(character)), m_character(character)
{
}

SecureString KeyToCp1252(std::string_view utf8)
{
    SecureString bytes;
    char32_t bad = 0;
    if (!Utf8ToCp1252(utf8, bytes, &bad)) {
        throw KeyCharacterError(bad);
    }
    return bytes;
}

} // namespace kvf::core
