#pragma once

#include <cstdint>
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
