/*
 * Converts between 32- and 64-bit integers and their big-endian byte order in memory, at any
 * alignment: loads copy the bytes into an integer and byte-swap only on little-endian hosts, while
 * stores swap first and then copy.
 */
#pragma once
// Big-endian loads and stores: Blowfish blocks and key words, SHA-512 words.

#include <bit>
#include <cstdint>
#include <cstring>

namespace kvf::crypto {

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

// Bytes 01 02 03 04 load as 0x01020304 on every host, and StoreBE32 of that value writes them back
// in the same order.
inline std::uint32_t LoadBE32(const std::uint8_t* p) noexcept
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    return v;
}

inline void StoreBE32(std::uint8_t* p, std::uint32_t v) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    std::memcpy(p, &v, 4);
}

} // namespace kv_bytes

} // namespace kvf::crypto
