#pragma once
// Strict UTF-8, shared by the Windows-1252 conversion and kvf-cli's JSON reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvf::core {

// Out: any string type (std::string, SecureString).
template <typename Out> void AppendUtf8(Out& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// How messages name a character: "U+20AC".
std::string CodePointText(char32_t c);
// The character and its code, for messages: "\"€\" (U+20AC)".
std::string QuotedCharacter(char32_t c);

// Decodes the character at pos and advances pos past it; nullopt (pos unchanged) for a malformed,
// overlong, surrogate or out-of-range sequence.
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t& pos);

} // namespace kvf::core
