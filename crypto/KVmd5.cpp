/*
 * Computes the MD5 digest of a byte sequence. Start loads the initial state; Absorb adds the input
 * to a 64-bit bit count, feeds each full 64-byte block to CompressBlocks and keeps the remainder
 * in m_pendingBlock; Finish appends the marker byte and the bit count, writes the four state words
 * as 16 little-endian bytes and wipes. Absorb and Finish throw unless Start has run since the last
 * Wipe, so each digest needs Start, any number of Absorb calls, then Finish.
 */
#include "crypto/KVmd5.h"

#include "core/Secure.h"
#include "crypto/KVconst.h"

#include <bit>
#include <cstring>

namespace kvf::crypto {

namespace {

// floor(|sin(i + 1)| * 2^32).
// clang-format off
constexpr std::uint32_t kSineTable[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// clang-format on

inline std::uint32_t LoadLE32(const std::uint8_t* p) noexcept
{
    // Assembles the word byte by byte, so the result is little-endian on any host.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v) noexcept
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// d ^ (b & (c ^ d)) takes c where b has a 1 bit and d where it has a 0 bit; xt arrives with the
// sine constant already added to the message word.
inline std::uint32_t FF(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt, int s)
{
    return b + std::rotl(a + (d ^ (b & (c ^ d))) + xt, s);
}
// c ^ (d & (b ^ c)) takes b where d has a 1 bit and c elsewhere.
inline std::uint32_t GG(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt, int s)
{
    return b + std::rotl(a + (c ^ (d & (b ^ c))) + xt, s);
}
inline std::uint32_t HH(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt, int s)
{
    return b + std::rotl(a + (b ^ c ^ d) + xt, s);
}
inline std::uint32_t II(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt, int s)
{
    return b + std::rotl(a + (c ^ (b | ~d)) + xt, s);
}

} // namespace

// The qualified call zeros this class's state without virtual dispatch.
TKV_md5::~TKV_md5()
{
    TKV_md5::Wipe();
}

const TKV_hashclass& TKV_md5::Class()
{
    // The lambda returns the base pointer type so that it matches the Create signature and
    // converts to a plain function pointer.
    static const TKV_hashclass info{Id, Algorithm, HashSize,
                                    []() -> std::unique_ptr<TKV_hash> { return std::make_unique<TKV_md5>(); },
                                    &TKV_md5::CheckVectors};
    return info;
}

const TKV_hashclass& TKV_md5::HashClass() const noexcept
{
    return Class();
}

void TKV_md5::Wipe() noexcept
{
    // m_bitCount[0] holds the high word and m_bitCount[1] the low word of the bit count.
    core::SecureFill(std::span<std::uint32_t>(m_bitCount), std::uint32_t{0});
    core::SecureFill(std::span<std::uint32_t>(m_hashState), std::uint32_t{0});
    core::SecureFill(std::span<std::uint8_t>(m_pendingBlock), std::uint8_t{0});
    m_blockFill = 0;
    m_initialized = false;
}

void TKV_md5::Start()
{
    // Clearing first drops any count or pending bytes left by an unfinished digest.
    Wipe();
    m_hashState = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    m_initialized = true;
}

void TKV_md5::CompressBlocks(const std::uint8_t* data, std::size_t blocks) noexcept
{
    // Message words are read little-endian from each block; x is erased at the end because it
    // holds input words.
    std::uint32_t x[16];
    for (; blocks > 0; --blocks, data += 64) {
        for (int i = 0; i < 16; ++i) {
            x[i] = LoadLE32(data + 4 * i);
        }
        // Each step updates one register, and the roles rotate a, d, c, b. Round one reads words 0
        // to 15 in order, round two reads word (1 + 5i) mod 16, round three (5 + 3i) mod 16 and
        // round four 7i mod 16, so step 17 reads word 1 and step 33 reads word 5.
        std::uint32_t a = m_hashState[0], b = m_hashState[1], c = m_hashState[2], d = m_hashState[3];
        a = FF(a, b, c, d, x[0] + kSineTable[0], 7);
        d = FF(d, a, b, c, x[1] + kSineTable[1], 12);
        c = FF(c, d, a, b, x[2] + kSineTable[2], 17);
        b = FF(b, c, d, a, x[3] + kSineTable[3], 22);
        a = FF(a, b, c, d, x[4] + kSineTable[4], 7);
        d = FF(d, a, b, c, x[5] + kSineTable[5], 12);
        c = FF(c, d, a, b, x[6] + kSineTable[6], 17);
        b = FF(b, c, d, a, x[7] + kSineTable[7], 22);
        a = FF(a, b, c, d, x[8] + kSineTable[8], 7);
        d = FF(d, a, b, c, x[9] + kSineTable[9], 12);
        c = FF(c, d, a, b, x[10] + kSineTable[10], 17);
        b = FF(b, c, d, a, x[11] + kSineTable[11], 22);
        a = FF(a, b, c, d, x[12] + kSineTable[12], 7);
        d = FF(d, a, b, c, x[13] + kSineTable[13], 12);
        c = FF(c, d, a, b, x[14] + kSineTable[14], 17);
        b = FF(b, c, d, a, x[15] + kSineTable[15], 22);
        a = GG(a, b, c, d, x[1] + kSineTable[16], 5);
        d = GG(d, a, b, c, x[6] + kSineTable[17], 9);
        c = GG(c, d, a, b, x[11] + kSineTable[18], 14);
        b = GG(b, c, d, a, x[0] + kSineTable[19], 20);
        a = GG(a, b, c, d, x[5] + kSineTable[20], 5);
        d = GG(d, a, b, c, x[10] + kSineTable[21], 9);
        c = GG(c, d, a, b, x[15] + kSineTable[22], 14);
        b = GG(b, c, d, a, x[4] + kSineTable[23], 20);
        a = GG(a, b, c, d, x[9] + kSineTable[24], 5);
        d = GG(d, a, b, c, x[14] + kSineTable[25], 9);
        c = GG(c, d, a, b, x[3] + kSineTable[26], 14);
        b = GG(b, c, d, a, x[8] + kSineTable[27], 20);
        a = GG(a, b, c, d, x[13] + kSineTable[28], 5);
        d = GG(d, a, b, c, x[2] + kSineTable[29], 9);
        c = GG(c, d, a, b, x[7] + kSineTable[30], 14);
        b = GG(b, c, d, a, x[12] + kSineTable[31], 20);
        a = HH(a, b, c, d, x[5] + kSineTable[32], 4);
        d = HH(d, a, b, c, x[8] + kSineTable[33], 11);
        c = HH(c, d, a, b, x[11] + kSineTable[34], 16);
        b = HH(b, c, d, a, x[14] + kSineTable[35], 23);
        a = HH(a, b, c, d, x[1] + kSineTable[36], 4);
        d = HH(d, a, b, c, x[4] + kSineTable[37], 11);
        c = HH(c, d, a, b, x[7] + kSineTable[38], 16);
        b = HH(b, c, d, a, x[10] + kSineTable[39], 23);
        a = HH(a, b, c, d, x[13] + kSineTable[40], 4);
        d = HH(d, a, b, c, x[0] + kSineTable[41], 11);
        c = HH(c, d, a, b, x[3] + kSineTable[42], 16);
        b = HH(b, c, d, a, x[6] + kSineTable[43], 23);
        a = HH(a, b, c, d, x[9] + kSineTable[44], 4);
        d = HH(d, a, b, c, x[12] + kSineTable[45], 11);
        c = HH(c, d, a, b, x[15] + kSineTable[46], 16);
        b = HH(b, c, d, a, x[2] + kSineTable[47], 23);
        a = II(a, b, c, d, x[0] + kSineTable[48], 6);
        d = II(d, a, b, c, x[7] + kSineTable[49], 10);
        c = II(c, d, a, b, x[14] + kSineTable[50], 15);
        b = II(b, c, d, a, x[5] + kSineTable[51], 21);
        a = II(a, b, c, d, x[12] + kSineTable[52], 6);
        d = II(d, a, b, c, x[3] + kSineTable[53], 10);
        c = II(c, d, a, b, x[10] + kSineTable[54], 15);
        b = II(b, c, d, a, x[1] + kSineTable[55], 21);
        a = II(a, b, c, d, x[8] + kSineTable[56], 6);
        d = II(d, a, b, c, x[15] + kSineTable[57], 10);
        c = II(c, d, a, b, x[6] + kSineTable[58], 15);
        b = II(b, c, d, a, x[13] + kSineTable[59], 21);
        a = II(a, b, c, d, x[4] + kSineTable[60], 6);
        d = II(d, a, b, c, x[11] + kSineTable[61], 10);
        c = II(c, d, a, b, x[2] + kSineTable[62], 15);
        b = II(b, c, d, a, x[9] + kSineTable[63], 21);
        // The block result is added to the prior state rather than replacing it.
        m_hashState[0] += a;
        m_hashState[1] += b;
        m_hashState[2] += c;
        m_hashState[3] += d;
    }
    core::SecureFill(std::span<std::uint32_t>(x), std::uint32_t{0});
}

void TKV_md5::Absorb(std::span<const std::uint8_t> data)
{
    if (!m_initialized) {
        throw EKV_hash(KV_msgHashNotInitialized);
    }
    const std::uint64_t n = data.size();
    // Bytes become bits by a left shift of 3; the 64-bit count wraps modulo 2^64.
    const std::uint64_t count = ((std::uint64_t{m_bitCount[0]} << 32) | m_bitCount[1]) + (n << 3);
    m_bitCount[0] = static_cast<std::uint32_t>(count >> 32);
    m_bitCount[1] = static_cast<std::uint32_t>(count);

    const std::uint8_t* p = data.data();
    std::size_t rest = data.size();
    // Tops up a partly filled block first. With 36 bytes pending, a 30-byte input copies 28,
    // compresses the full block and leaves 2 bytes pending.
    if (m_blockFill > 0) {
        const std::size_t room = 64 - m_blockFill;
        if (rest < room) {
            std::memcpy(m_pendingBlock.data() + m_blockFill, p, rest);
            m_blockFill += static_cast<std::uint32_t>(rest);
            return;
        }
        std::memcpy(m_pendingBlock.data() + m_blockFill, p, room);
        CompressBlocks(m_pendingBlock.data(), 1);
        // Zeroing after every compression keeps the bytes past m_blockFill zero, which Finish
        // relies on for its zero padding.
        core::SecureFill(std::span<std::uint8_t>(m_pendingBlock), std::uint8_t{0});
        m_blockFill = 0;
        p += room;
        rest -= room;
    }
    // Whole blocks are compressed straight from the input without copying: a 100-byte input into
    // an empty buffer compresses one block and keeps 36 bytes.
    if (rest >= 64) {
        CompressBlocks(p, rest / 64);
        p += rest / 64 * 64;
        rest %= 64;
    }
    if (rest > 0) {
        std::memcpy(m_pendingBlock.data(), p, rest);
        m_blockFill = static_cast<std::uint32_t>(rest);
    }
}

void TKV_md5::Finish(std::span<std::uint8_t> digest)
{
    if (!m_initialized) {
        throw EKV_hash(KV_msgHashNotInitialized);
    }
    if (digest.size() < static_cast<std::size_t>(HashSize / 8)) {
        throw EKV_hash("Digest buffer too small");
    }
    // m_blockFill is always below 64 because Absorb compresses every full block, so the marker
    // byte fits.
    m_pendingBlock[m_blockFill] = 0x80;
    // The length needs bytes 56 to 63. With 55 bytes pending the marker lands at 55 and the length
    // fits in the same block; with 56 or more, the length goes into a second, all-zero block.
    if (m_blockFill >= 56) {
        CompressBlocks(m_pendingBlock.data(), 1);
        core::SecureFill(std::span<std::uint8_t>(m_pendingBlock), std::uint8_t{0});
    }
    // The low word goes first so that the 64-bit count is stored little-endian.
    StoreLE32(m_pendingBlock.data() + 56, m_bitCount[1]);
    StoreLE32(m_pendingBlock.data() + 60, m_bitCount[0]);
    CompressBlocks(m_pendingBlock.data(), 1);
    for (std::size_t i = 0; i < 4; ++i) {
        StoreLE32(digest.data() + 4 * i, m_hashState[i]);
    }
    // Wiping leaves the object uninitialised, so another digest needs Start.
    Wipe();
}

bool TKV_md5::CheckVectors()
{
    struct Vector
    {
        std::string_view message;
        std::array<std::uint8_t, 16> digest;
    };
    static constexpr Vector kVectors[] = {
        {"abc", {0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0, 0xD6, 0x96, 0x3F, 0x7D, 0x28, 0xE1, 0x7F, 0x72}},
        {"abcdefghijklmnopqrstuvwxyz",
         {0xC3, 0xFC, 0xD3, 0xD7, 0x61, 0x92, 0xE4, 0x00, 0x7D, 0xFB, 0x49, 0x6C, 0xCA, 0x67, 0xE1, 0x3B}},
    };
    bool ok = true;
    // Each vector uses a fresh object, and the result is true only if every digest matches.
    for (const Vector& v : kVectors) {
        TKV_md5 hash;
        std::array<std::uint8_t, 16> digest{};
        hash.Start();
        hash.AbsorbText(v.message);
        hash.Finish(digest);
        ok = ok && digest == v.digest;
    }
    return ok;
}

} // namespace kvf::crypto
