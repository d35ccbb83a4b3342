#pragma once

// The five chaining modes of a 64-bit block cipher, written once over any block function, so a concrete
// cipher can instantiate them with its own inlined block transform instead of a virtual call per block.
// Blocks are handled as their eight bytes read big-endian; C is the chaining register.

#include "crypto/KVbytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kvf::crypto {

namespace kv_modes64 {

using kv_bytes::LoadBE64;
using kv_bytes::StoreBE64;

inline std::uint8_t ByteOf(std::uint64_t v, std::size_t index) noexcept
{
    return static_cast<std::uint8_t>(v >> (56 - 8 * index));
}

// The counter of CTR: the register read as a big-endian number, plus one; all-0xFF wraps to zero.
inline std::uint64_t IncrementCounter(std::uint64_t counter) noexcept
{
    return counter + 1;
}

// Trailing partial block of CBC, CFB block and OFB, in both directions: C := E(C); out := in XOR C.
template <typename E>
inline void Trailing(const std::uint8_t* in, std::uint8_t* out, std::size_t r, std::uint64_t& c, E e) noexcept
{
    if (r == 0) {
        return;
    }
    c = e(c);
    for (std::size_t i = 0; i < r; ++i) {
        out[i] = in[i] ^ ByteOf(c, i);
    }
}

// Each mode works on a local copy of the register and stores it back once: writes through the byte
// pointer `out` could alias it, which would force a reload per block.
template <typename E>
inline void CbcEncrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        c = e(LoadBE64(in) ^ c);
        StoreBE64(out, c);
    }
    Trailing(in, out, n, c, e);
    chain = c;
}

template <typename E, typename D>
inline void CbcDecrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e,
                       D d) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        const std::uint64_t t = LoadBE64(in);
        StoreBE64(out, d(t) ^ c);
        c = t;
    }
    Trailing(in, out, n, c, e);
    chain = c;
}

// 8-bit CFB: one block encryption per byte; the ciphertext byte is shifted into the register.
template <typename E>
inline void Cfb8Encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e) noexcept
{
    std::uint64_t c = chain;
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<std::uint8_t>(in[i] ^ ByteOf(e(c), 0));
        out[i] = b;
        c = (c << 8) | b;
    }
    chain = c;
}

template <typename E>
inline void Cfb8Decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e) noexcept
{
    std::uint64_t c = chain;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = in[i];
        out[i] = static_cast<std::uint8_t>(b ^ ByteOf(e(c), 0));
        c = (c << 8) | b;
    }
    chain = c;
}

template <typename E>
inline void CfbBlockEncrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain,
                            E e) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        c = LoadBE64(in) ^ e(c);
        StoreBE64(out, c);
    }
    Trailing(in, out, n, c, e);
    chain = c;
}

template <typename E>
inline void CfbBlockDecrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain,
                            E e) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        const std::uint64_t t = LoadBE64(in);
        StoreBE64(out, t ^ e(c));
        c = t;
    }
    Trailing(in, out, n, c, e);
    chain = c;
}

// OFB is its own inverse.
template <typename E>
inline void Ofb(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        c = e(c);
        StoreBE64(out, LoadBE64(in) ^ c);
    }
    Trailing(in, out, n, c, e);
    chain = c;
}

// CTR is its own inverse; a trailing partial block also advances the counter.
template <typename E>
inline void Ctr(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::uint64_t& chain, E e) noexcept
{
    std::uint64_t c = chain;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        const std::uint64_t k = e(c);
        c = IncrementCounter(c);
        StoreBE64(out, LoadBE64(in) ^ k);
    }
    if (n > 0) {
        const std::uint64_t k = e(c);
        c = IncrementCounter(c);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = in[i] ^ ByteOf(k, i);
        }
    }
    chain = c;
}

} // namespace kv_modes64

} // namespace kvf::crypto
