#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

// Overwrites memory in a way the optimiser may not drop, even when the object dies right after: the fill is
// followed by a compiler barrier that claims to read the memory, so the stores must really happen. (The same
// technique as OpenSSL's cleanse; unlike a volatile loop it keeps the fill vectorised, which matters for the
// 4 KiB key tables wiped at every re-key.)
template <typename T>
requires std::is_trivially_copyable_v<T>
inline void KV_SecureFill(std::span<T> data, T value) noexcept
{
    std::fill(data.begin(), data.end(), value);
    __asm__ __volatile__("" : : "r"(data.data()) : "memory");
}
