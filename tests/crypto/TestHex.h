#pragma once

#include "crypto/KVcrypt.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

inline std::vector<std::uint8_t> FromHex(std::string_view hex)
{
    auto nibble = [](char c) -> std::uint8_t {
        if (c >= '0' && c <= '9') {
            return static_cast<std::uint8_t>(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return static_cast<std::uint8_t>(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return static_cast<std::uint8_t>(c - 'A' + 10);
        }
        throw std::invalid_argument("bad hex digit");
    };
    std::vector<std::uint8_t> out;
    std::uint8_t hi = 0;
    bool half = false;
    for (char c : hex) {
        if (c == ' ') {
            continue;
        }
        if (half) {
            out.push_back(static_cast<std::uint8_t>((hi << 4) | nibble(c)));
        } else {
            hi = nibble(c);
        }
        half = !half;
    }
    return out;
}

inline std::string ToHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Test data shown briefly in test names and failure messages: printable ASCII as is, other bytes as \xHH, long
// text cut after `limit` bytes.
inline std::string Printable(std::string_view text, std::size_t limit = 32)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    out += '"';
    if (text.size() > limit) {
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

inline std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Deterministic pseudo-random bytes (xorshift), so failures reproduce.
inline std::vector<std::uint8_t> PseudoRandom(std::size_t n, std::uint64_t seed)
{
    std::vector<std::uint8_t> out(n);
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

} // namespace kvtest

// Chaining modes by name in test names and failure messages. Found by argument-dependent lookup, so it sits in the
// enumeration's namespace; it is here so that every test file of the suite prints modes alike.
namespace kvf::crypto {

inline void PrintTo(TKV_ciphermode mode, std::ostream* os)
{
    switch (mode) {
    case cmCBC:
        *os << "CBC";
        return;
    case cmCFB8bit:
        *os << "CFB8bit";
        return;
    case cmCFBblock:
        *os << "CFBblock";
        return;
    case cmOFB:
        *os << "OFB";
        return;
    case cmCTR:
        *os << "CTR";
        return;
    }
    *os << "mode " << static_cast<int>(mode);
}

} // namespace kvf::crypto
