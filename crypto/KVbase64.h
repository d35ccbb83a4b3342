#pragma once

// Base64 with the standard alphabet and "=" padding, one line on output. The decoder is lenient and never
// fails: characters after the last full group of four are ignored, a pad in the third position ends the
// group after one byte, a pad in the fourth after two, and a character outside the alphabet keeps the value
// its position had in the previous group (0 in the first group).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvf::crypto {

// Characters written for n input bytes: 4 * ((n + 2) / 3).
constexpr std::size_t Base64EncodedSize(std::size_t n) noexcept
{
    return 4 * ((n + 2) / 3);
}
// Upper bound of the bytes decoded from n characters: 3 * (n / 4).
constexpr std::size_t Base64DecodedMaxSize(std::size_t n) noexcept
{
    return 3 * (n / 4);
}

// `out` must hold Base64EncodedSize(in.size()) characters; returns the count written.
std::size_t Base64EncodeBytes(std::span<const std::uint8_t> in, std::span<char> out);
std::string Base64EncodeText(std::string_view text);
// `out` must hold Base64DecodedMaxSize(in.size()) bytes; returns the count written.
std::size_t Base64DecodeBytes(std::string_view in, std::span<std::uint8_t> out);
std::string Base64DecodeText(std::string_view text);

} // namespace kvf::crypto
