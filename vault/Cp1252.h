#pragma once
// Windows-1252, the single-byte code page of vault files and key texts, at the boundary to UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace kvf::vault {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined map to the C1
// controls of the same value, as Windows does, so any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);

// nullopt when the text holds a character Windows-1252 cannot hold (or is not valid UTF-8);
// firstBad then receives that character (U+FFFD for broken UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, char32_t* firstBad = nullptr);

// The first character a vault field cannot hold: one outside Windows-1252, the field separator
// U+00B5 or a line break. nullopt when the field is storable.
std::optional<char32_t> FindUnstorable(std::string_view utf8);

} // namespace kvf::vault
