#pragma once
// Memory for key material and plain record text: an allocator that overwrites every block before it
// is released, and the buffer and string types built on it. What lives in these types cannot be left
// behind in freed memory, whichever way it goes (reallocation, exception, early return).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <string.h> // explicit_bzero

namespace kvf::core {

// The compiler may not drop these stores, unlike a memset before free.
inline void WipeBytes(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size != 0) {
        explicit_bzero(data, size);
    }
}

// Fills memory with a pattern the optimiser may not drop, even when the object dies right after: the
// barrier claims to read the memory, so the stores must happen. Unlike a volatile loop it keeps the fill
// vectorised, which matters for the cipher's 4 KiB key tables wiped at every re-key.
template <typename T>
requires std::is_trivially_copyable_v<T>
inline void SecureFill(std::span<T> data, T value) noexcept
{
    std::fill(data.begin(), data.end(), value);
    __asm__ __volatile__("" : : "r"(data.data()) : "memory");
}

// Wipes each block before Base releases it. Base is std::allocator in the program; tests put an
// allocator there that looks at the block as it is released.
template <typename T, typename Base = std::allocator<T>> class WipingAllocator : public Base
{
public:
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = typename std::allocator_traits<Base>::is_always_equal;
    template <typename U> struct rebind
    {
        using other = WipingAllocator<U, typename std::allocator_traits<Base>::template rebind_alloc<U>>;
    };

    WipingAllocator() noexcept = default;
    explicit WipingAllocator(const Base& base) noexcept : Base(base) {}
    template <typename U, typename B>
    WipingAllocator(const WipingAllocator<U, B>& other) noexcept : Base(static_cast<const B&>(other))
    {
    }

    T* allocate(std::size_t n) { return std::allocator_traits<Base>::allocate(*this, n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        WipeBytes(p, n * sizeof(T));
        std::allocator_traits<Base>::deallocate(*this, p, n);
    }

    template <typename U, typename B> bool operator==(const WipingAllocator<U, B>& other) const noexcept
    {
        return static_cast<const Base&>(*this) == static_cast<const B&>(other);
    }
};

template <typename T> using SecureAllocator = WipingAllocator<T>;
template <typename T> using SecureVector = std::vector<T, SecureAllocator<T>>;
using SecureBytes = SecureVector<std::uint8_t>;

// A std::string whose heap block is wiped on release, and whose short-string buffer (inside the
// object itself, never handed to the allocator) is wiped by the destructor.
template <typename Alloc = SecureAllocator<char>>
class BasicSecureString : public std::basic_string<char, std::char_traits<char>, Alloc>
{
public:
    using Base = std::basic_string<char, std::char_traits<char>, Alloc>;
    using Base::Base;

    BasicSecureString() noexcept = default;
    BasicSecureString(const BasicSecureString&) = default;
    BasicSecureString(BasicSecureString&& other) noexcept : Base(std::move(static_cast<Base&>(other)))
    {
        other.WipeInline();
    }
    BasicSecureString(const Base& other) : Base(other) {}
    BasicSecureString(Base&& other) noexcept : Base(std::move(other)) {}
    // Any text (std::string, string_view, literal) converts implicitly, so record fields take it as
    // they took std::string.
    template <typename T>
    requires(std::is_convertible_v<const T&, std::string_view> && !std::is_convertible_v<const T&, const char*> &&
             !std::is_base_of_v<Base, T>) BasicSecureString(const T& text)
        : Base(std::string_view(text))
    {
    }
    ~BasicSecureString() { WipeInline(); }

    BasicSecureString& operator=(const BasicSecureString& other)
    {
        Base::operator=(other);
        return *this;
    }
    BasicSecureString& operator=(BasicSecureString&& other) noexcept
    {
        WipeInline(); // a heap block taken over releases the text held inline before
        Base::operator=(std::move(static_cast<Base&>(other)));
        other.WipeInline();
        return *this;
    }
    using Base::operator=;

    std::string_view View() const noexcept { return {this->data(), this->size()}; }

    // Compares with other text types (std::string, string_view); the standard's operators cover
    // the same string type and character pointers.
    template <typename T>
        requires(std::is_convertible_v<const T&, std::string_view> &&
                 !std::is_convertible_v<const T&, const char*> && !std::is_base_of_v<Base, T>)
    friend bool operator==(const BasicSecureString& a, const T& b)
    {
        return a.View() == std::string_view(b);
    }

private:
    // The short-string buffer lies inside the object; a heap block is the allocator's to wipe.
    void WipeInline() noexcept
    {
        const auto* p = reinterpret_cast<const unsigned char*>(this->data());
        const auto* self = reinterpret_cast<const unsigned char*>(this);
        if (p >= self && p < self + sizeof(*this)) {
            WipeBytes(const_cast<char*>(this->data()), this->capacity() + 1);
        }
    }
};

using SecureString = BasicSecureString<>;

// Takes text that arrived in a plain std::string (from a library that returns one) into a
// SecureString and wipes the source, capacity included.
inline SecureString TakeSecret(std::string& source)
{
    SecureString secret{std::string_view(source)};
    source.resize(source.capacity());
    WipeBytes(source.data(), source.size());
    source.clear();
    return secret;
}
inline SecureString TakeSecret(std::string&& source)
{
    return TakeSecret(source);
}

} // namespace kvf::core
