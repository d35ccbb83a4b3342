#include "core/Secure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using kvf::core::BasicSecureString;
using kvf::core::WipingAllocator;

// What the released blocks held at the moment they were handed back, recorded per test.
struct Releases
{
    std::vector<std::vector<unsigned char>> blocks;
    bool AllZero() const
    {
        return std::all_of(blocks.begin(), blocks.end(), [](const auto& b) {
            return std::all_of(b.begin(), b.end(), [](unsigned char c) { return c == 0; });
        });
    }
};

// Stands where std::allocator stands in the program and looks at each block as it is released.
template <typename T> struct InspectingAllocator
{
    using value_type = T;
    using is_always_equal = std::false_type;
    Releases* releases = nullptr;

    InspectingAllocator() = default;
    explicit InspectingAllocator(Releases* r) : releases(r) {}
    template <typename U> InspectingAllocator(const InspectingAllocator<U>& other) : releases(other.releases) {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        releases->blocks.emplace_back(bytes, bytes + n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U> bool operator==(const InspectingAllocator<U>& o) const { return releases == o.releases; }
};

using TestBytes = std::vector<unsigned char, WipingAllocator<unsigned char, InspectingAllocator<unsigned char>>>;
using TestString = BasicSecureString<WipingAllocator<char, InspectingAllocator<char>>>;

TEST(SecureAllocator, ReleasedBlocksAreZeroed)
{
    Releases released;
    {
        TestBytes buffer{WipingAllocator<unsigned char, InspectingAllocator<unsigned char>>(
            InspectingAllocator<unsigned char>(&released))};
        for (int i = 0; i < 1000; ++i) {
            buffer.push_back(static_cast<unsigned char>(0xA5)); // every growth releases the older block
        }
    }
    ASSERT_GE(released.blocks.size(), 5u);
    EXPECT_TRUE(released.AllZero());
}

TEST(SecureAllocator, ControlWithoutWipingSeesTheSecret)
{
    // The inspection itself works: a plain allocator hands the secret back unwiped.
    Releases released;
    {
        std::vector<unsigned char, InspectingAllocator<unsigned char>> buffer{
            InspectingAllocator<unsigned char>(&released)};
        buffer.assign(64, 0xA5);
    }
    ASSERT_EQ(released.blocks.size(), 1u);
    EXPECT_FALSE(released.AllZero());
}

TEST(SecureString, LongTextsAreZeroedWhenReleasedGrownOrReplaced)
{
    Releases released;
    const WipingAllocator<char, InspectingAllocator<char>> alloc{InspectingAllocator<char>(&released)};
    {
        TestString s("a password that is far too long for the inline buffer", alloc);
        s += std::string(200, 'x'); // grows: the first block is released
        TestString moved(std::move(s));
        moved = TestString("another long secret text, also past the inline buffer", alloc);
    }
    ASSERT_GE(released.blocks.size(), 3u);
    EXPECT_TRUE(released.AllZero());
}

TEST(SecureString, ShortTextInsideTheObjectIsZeroedByTheDestructor)
{
    // A short text never reaches the allocator: it sits in the object. Look at that storage after
    // the destructor ran (the storage itself outlives the object here).
    alignas(kvf::core::SecureString) unsigned char storage[sizeof(kvf::core::SecureString)];
    auto* s = new (storage) kvf::core::SecureString("pin 1234");
    ASSERT_EQ(s->capacity() < 16, true);
    s->~BasicSecureString();
    const std::string_view pin = "pin 1234";
    EXPECT_EQ(std::search(std::begin(storage), std::end(storage), pin.begin(), pin.end()), std::end(storage));

    // A moved-from short text leaves no copy behind in its source either.
    alignas(kvf::core::SecureString) unsigned char source[sizeof(kvf::core::SecureString)];
    auto* from = new (source) kvf::core::SecureString("pin 5678");
    const kvf::core::SecureString to(std::move(*from));
    EXPECT_EQ(to, "pin 5678");
    const std::string_view other = "pin 5678";
    EXPECT_EQ(std::search(std::begin(source), std::end(source), other.begin(), other.end()), std::end(source));
    from->~BasicSecureString();
}

TEST(SecureString, TakeSecretWipesThePlainSource)
{
    std::string plain = "plain text from a library";
    const char* const block = plain.data();
    const std::size_t capacity = plain.capacity();
    const auto secret = kvf::core::TakeSecret(plain);
    EXPECT_EQ(secret, "plain text from a library");
    EXPECT_TRUE(std::all_of(block, block + capacity, [](char c) { return c == 0; }));
}

} // namespace
