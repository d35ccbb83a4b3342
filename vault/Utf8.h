#pragma once
// Strict UTF-8, shared by the Windows-1252 conversion and kvf-cli's JSON reader.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvf::vault {

void AppendUtf8(std::string& out, char32_t c);

// Decodes the character at pos and advances pos past it; nullopt (pos unchanged) for a malformed,
// overlong, surrogate or out-of-range sequence.
std::optional<char32_t> NextUtf8(std::string_view s, std::size_t& pos);

} // namespace kvf::vault
