#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

// Overwrites memory in a way the optimiser may not drop, even when the object dies right after: each
// element is stored through a volatile pointer.
template <typename T>
requires std::is_trivially_copyable_v<T>
inline void KV_SecureFill(std::span<T> data, T value) noexcept
{
    volatile T* p = data.data();
    for (std::size_t i = 0; i < data.size(); ++i) {
        p[i] = value;
    }
}

// Byte-wise fill of any trivially copyable object (arrays of words included).
template <typename T>
requires std::is_trivially_copyable_v<T>
inline void KV_SecureFillObject(T& object, std::uint8_t value) noexcept
{
    auto* bytes = reinterpret_cast<unsigned char*>(&object);
    KV_SecureFill(std::span<unsigned char>(bytes, sizeof(T)), static_cast<unsigned char>(value));
}
