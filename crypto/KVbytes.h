#pragma once
// Big-endian 64-bit loads and stores: Blowfish blocks and SHA-512 words are both read this way.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kv_bytes {

inline std::uint64_t LoadBE64(const std::uint8_t* p) noexcept
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    return v;
}

inline void StoreBE64(std::uint8_t* p, std::uint64_t v) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap64(v);
    }
    std::memcpy(p, &v, 8);
}

} // namespace kv_bytes
