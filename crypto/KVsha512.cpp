/*
 * Implements SHA-512. Absorb keeps a 128-bit bit count and a 128-byte pending block, and it
 * compresses whole blocks straight from the caller's buffer. Finish pads, writes the digest and
 * wipes the object, so a new hash needs Start again; Absorb and Finish throw when Start has not
 * run. CompressBlocks runs 80 rounds in five groups of 16. The first group uses the loaded words,
 * and the later groups expand the schedule in place in a 16-word window. The round helpers rename
 * the eight working variables by argument order instead of moving values between them.
 */
#include "crypto/KVsha512.h"

#include "core/Secure.h"
#include "crypto/KVbytes.h"
#include "crypto/KVconst.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kvf::crypto {

namespace {

// First 64 bits of the fractional parts of the cube roots of the first 80 primes.
// clang-format off
constexpr std::uint64_t kRoundConstants[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};
// clang-format on

constexpr std::array<std::uint64_t, 8> kInitialState = {
    0x6A09E667F3BCC908ULL, 0xBB67AE8584CAA73BULL, 0x3C6EF372FE94F82BULL, 0xA54FF53A5F1D36F1ULL,
    0x510E527FADE682D1ULL, 0x9B05688C2B3E6C1FULL, 0x1F83D9ABFB41BD6BULL, 0x5BE0CD19137E2179ULL,
};

using kv_bytes::LoadBE64;
using kv_bytes::StoreBE64;

// Sigmas in nested form: one register copy instead of three, which matters more here than latency.
[[gnu::always_inline]] inline std::uint64_t BigSigma0(std::uint64_t a) noexcept
{
    return std::rotr(std::rotr(std::rotr(a, 5) ^ a, 6) ^ a, 28); // rotr 28 ^ rotr 34 ^ rotr 39
}

[[gnu::always_inline]] inline std::uint64_t BigSigma1(std::uint64_t e) noexcept
{
    return std::rotr(std::rotr(std::rotr(e, 23) ^ e, 4) ^ e, 14); // rotr 14 ^ rotr 18 ^ rotr 41
}

// One round. Maj(a, b, c) = b ^ ((a ^ b) & (b ^ c)); this round's b ^ c is the previous round's a ^ b, carried
// in `bc` so each round computes only one of them.
[[gnu::always_inline]] inline void Round(std::uint64_t a, std::uint64_t b, std::uint64_t& d, std::uint64_t e,
                                         std::uint64_t f, std::uint64_t g, std::uint64_t& h, std::uint64_t kw,
                                         std::uint64_t& bc) noexcept
{
    // Ch(e, f, g) is written as g ^ (e & (f ^ g)). Where a bit of e is 1, this takes f's bit,
    // otherwise g's, and it needs one operation fewer than the two-AND form.
    const std::uint64_t t1 = (h + kw) + (g ^ (e & (f ^ g))) + BigSigma1(e);
    const std::uint64_t ab = a ^ b;
    const std::uint64_t t2 = BigSigma0(a) + (b ^ (ab & bc));
    bc = ab;
    // The caller rotates the arguments, so this d becomes the next round's e and this h becomes
    // its a; no values are shifted between variables.
    d += t1;
    h = t1 + t2;
}

// Next schedule word in a rolling window of 16: W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16].
template <int J> [[gnu::always_inline]] inline std::uint64_t Expand(std::uint64_t* w) noexcept
{
    // Before the update, slot J holds W[t-16], so slot J+14 holds W[t-2], J+1 holds W[t-15] and
    // J+9 holds W[t-7]. For example, at t = 16 with J = 0 these are w[14], w[1] and w[9].
    const std::uint64_t x2 = w[(J + 14) & 15];
    const std::uint64_t x15 = w[(J + 1) & 15];
    const std::uint64_t s1 = std::rotr(std::rotr(x2, 42) ^ x2, 19) ^ (x2 >> 6);  // rotr 19 ^ rotr 61 ^ shr 6
    const std::uint64_t s0 = std::rotr(std::rotr(x15, 7) ^ x15, 1) ^ (x15 >> 7); // rotr 1 ^ rotr 8 ^ shr 7
    // W[t] overwrites W[t-16] in its own slot, which later rounds no longer need.
    w[J] += s1 + w[(J + 9) & 15] + s0;
    return w[J];
}

// kExpand is false only for rounds 0 to 15, whose words come straight from the block.
template <bool kExpand>
[[gnu::always_inline]] inline void Rounds16(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d,
                                            std::uint64_t& e, std::uint64_t& f, std::uint64_t& g, std::uint64_t& h,
                                            std::uint64_t* w, const std::uint64_t* k, std::uint64_t& bc) noexcept
{
    constexpr bool expand = kExpand;
    // Each line shifts the eight roles by one place, so after eight rounds the names line up
    // again. Sixteen rounds make two full cycles, so a to h hold the right roles when the function
    // returns.
    Round(a, b, d, e, f, g, h, k[0] + (expand ? Expand<0>(w) : w[0]), bc);
    Round(h, a, c, d, e, f, g, k[1] + (expand ? Expand<1>(w) : w[1]), bc);
    Round(g, h, b, c, d, e, f, k[2] + (expand ? Expand<2>(w) : w[2]), bc);
    Round(f, g, a, b, c, d, e, k[3] + (expand ? Expand<3>(w) : w[3]), bc);
    Round(e, f, h, a, b, c, d, k[4] + (expand ? Expand<4>(w) : w[4]), bc);
    Round(d, e, g, h, a, b, c, k[5] + (expand ? Expand<5>(w) : w[5]), bc);
    Round(c, d, f, g, h, a, b, k[6] + (expand ? Expand<6>(w) : w[6]), bc);
    Round(b, c, e, f, g, h, a, k[7] + (expand ? Expand<7>(w) : w[7]), bc);
    Round(a, b, d, e, f, g, h, k[8] + (expand ? Expand<8>(w) : w[8]), bc);
    Round(h, a, c, d, e, f, g, k[9] + (expand ? Expand<9>(w) : w[9]), bc);
    Round(g, h, b, c, d, e, f, k[10] + (expand ? Expand<10>(w) : w[10]), bc);
    Round(f, g, a, b, c, d, e, k[11] + (expand ? Expand<11>(w) : w[11]), bc);
    Round(e, f, h, a, b, c, d, k[12] + (expand ? Expand<12>(w) : w[12]), bc);
    Round(d, e, g, h, a, b, c, k[13] + (expand ? Expand<13>(w) : w[13]), bc);
    Round(c, d, f, g, h, a, b, k[14] + (expand ? Expand<14>(w) : w[14]), bc);
    Round(b, c, e, f, g, h, a, k[15] + (expand ? Expand<15>(w) : w[15]), bc);
}

} // namespace

// ---- TKV_sha512base ----

TKV_sha512base::~TKV_sha512base()
{
    // The qualified call runs this class's Wipe directly rather than going through the virtual
    // table.
    TKV_sha512base::Wipe();
}

// Clearing m_initialized makes Absorb and Finish throw until Start runs again. Zeroing the pending
// block also sets up the zero-tail rule that Finish relies on.
void TKV_sha512base::Wipe() noexcept
{
    core::SecureFill(std::span<std::uint64_t>(m_bitCount), std::uint64_t{0});
    core::SecureFill(std::span<std::uint64_t>(m_hashState), std::uint64_t{0});
    core::SecureFill(std::span<std::uint8_t>(m_pendingBlock), std::uint8_t{0});
    m_blockFill = 0;
    m_initialized = false;
}

// data must hold blocks * 128 bytes. The state is updated once per block, in order.
void TKV_sha512base::CompressBlocks(const std::uint8_t* data, std::size_t blocks) noexcept
{
    std::uint64_t w[16];
    std::uint64_t* state = m_hashState.data();
    for (; blocks > 0; --blocks, data += 128) {
        for (int i = 0; i < 16; ++i) {
            w[i] = LoadBE64(data + 8 * i);
        }
        std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        // The first Round needs b ^ c for Maj. Each later round takes it from the previous round's
        // a ^ b.
        std::uint64_t bc = b ^ c;
        Rounds16<false>(a, b, c, d, e, f, g, h, w, kRoundConstants, bc);
        // Rounds 16 to 79 run as four groups of 16, and each group takes its constants from offset
        // r.
        for (int r = 16; r < 80; r += 16) {
            Rounds16<true>(a, b, c, d, e, f, g, h, w, kRoundConstants + r, bc);
        }
        // The working variables are added back into the state, which chains this block onto the
        // next one.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
    // The schedule holds message words (key text, when used for keys).
    core::SecureFill(std::span<std::uint64_t>(w), std::uint64_t{0});
}

void TKV_sha512base::CompressPending() noexcept
{
    CompressBlocks(m_pendingBlock.data(), 1);
    m_blockFill = 0;
    // Zeroing keeps every byte at and after m_blockFill zero. Finish writes only the 0x80 byte and
    // the length, and relies on the zeros in between.
    core::SecureFill(std::span<std::uint8_t>(m_pendingBlock), std::uint8_t{0});
}

void TKV_sha512base::Absorb(std::span<const std::uint8_t> data)
{
    if (!m_initialized) {
        throw EKV_hash(KV_msgHashNotInitialized);
    }
    const std::uint64_t n = data.size();
    // The shift loses the top three bits of n, and n >> 61 restores them into the high word. A
    // smaller low word than before means the addition wrapped and carries one. For example, with n
    // = 2^61, n << 3 is 0 and the high word gains 1.
    const std::uint64_t low = m_bitCount[1] + (n << 3);
    m_bitCount[0] += (n >> 61) + (low < m_bitCount[1] ? 1 : 0);
    m_bitCount[1] = low;

    const std::uint8_t* p = data.data();
    std::size_t rest = data.size();
    // A partly filled block is topped up first. For example, with fill 100 and 50 new bytes, 28
    // bytes complete the block, it is compressed, and 22 bytes remain.
    if (m_blockFill > 0) {
        const std::size_t room = 128 - m_blockFill;
        // When rest equals room, this branch is skipped, so a block filled exactly is compressed
        // at once. This keeps m_blockFill below 128 between calls.
        if (rest < room) {
            std::memcpy(m_pendingBlock.data() + m_blockFill, p, rest);
            m_blockFill += static_cast<std::uint32_t>(rest);
            return;
        }
        std::memcpy(m_pendingBlock.data() + m_blockFill, p, room);
        CompressPending();
        p += room;
        rest -= room;
    }
    // Whole blocks straight from the caller's buffer.
    if (rest >= 128) {
        CompressBlocks(p, rest / 128);
        p += rest / 128 * 128;
        rest %= 128;
    }
    // The buffer is empty here, because either it held nothing or CompressPending has just emptied
    // it.
    if (rest > 0) {
        std::memcpy(m_pendingBlock.data(), p, rest);
        m_blockFill = static_cast<std::uint32_t>(rest);
    }
}

// ---- TKV_sha512 ----

TKV_sha512::~TKV_sha512() = default;

// The function-local static builds the registry entry once. It pairs the algorithm's id, name and
// size with a factory and the vector check.
const TKV_hashclass& TKV_sha512::Class()
{
    static const TKV_hashclass info{Id, Algorithm, HashSize,
                                    []() -> std::unique_ptr<TKV_hash> { return std::make_unique<TKV_sha512>(); },
                                    &TKV_sha512::CheckVectors};
    return info;
}

const TKV_hashclass& TKV_sha512::HashClass() const noexcept
{
    return Class();
}

// Wipe discards any earlier input, so calling Start in the middle of a hash restarts it.
void TKV_sha512::Start()
{
    Wipe();
    m_hashState = kInitialState;
    m_initialized = true;
}

void TKV_sha512::Finish(std::span<std::uint8_t> digest)
{
    if (!m_initialized) {
        throw EKV_hash(KV_msgHashNotInitialized);
    }
    if (digest.size() < static_cast<std::size_t>(HashSize / 8)) {
        throw EKV_hash("Digest buffer too small");
    }
    // m_blockFill is below 128, so this write stays inside the buffer. The bytes after it are
    // already zero.
    m_pendingBlock[m_blockFill] = 0x80;
    // The 16-byte length occupies bytes 112 to 127. With fill 111, 0x80 lands at 111 and the
    // length still fits. With fill 112, 0x80 would be overwritten, so that block is compressed and
    // the length goes into a fresh zeroed block.
    if (m_blockFill >= 112) {
        CompressPending();
    }
    StoreBE64(m_pendingBlock.data() + 112, m_bitCount[0]);
    StoreBE64(m_pendingBlock.data() + 120, m_bitCount[1]);
    CompressPending();
    // Only the first 64 bytes of digest are written; a larger buffer keeps the rest of its
    // contents.
    for (std::size_t i = 0; i < 8; ++i) {
        StoreBE64(digest.data() + 8 * i, m_hashState[i]);
    }
    // The object is left uninitialised, so a second Finish throws unless Start runs first.
    Wipe();
}

// The second message is 112 characters long, the length at which Finish must spend an extra block
// on padding.
bool TKV_sha512::CheckVectors()
{
    struct Vector
    {
        std::string_view message;
        std::array<std::uint8_t, 64> digest;
    };
    static constexpr Vector kVectors[] = {
        {"abc", {0xDD, 0xAF, 0x35, 0xA1, 0x93, 0x61, 0x7A, 0xBA, 0xCC, 0x41, 0x73, 0x49, 0xAE, 0x20, 0x41, 0x31,
                 0x12, 0xE6, 0xFA, 0x4E, 0x89, 0xA9, 0x7E, 0xA2, 0x0A, 0x9E, 0xEE, 0xE6, 0x4B, 0x55, 0xD3, 0x9A,
                 0x21, 0x92, 0x99, 0x2A, 0x27, 0x4F, 0xC1, 0xA8, 0x36, 0xBA, 0x3C, 0x23, 0xA3, 0xFE, 0xEB, 0xBD,
                 0x45, 0x4D, 0x44, 0x23, 0x64, 0x3C, 0xE8, 0x0E, 0x2A, 0x9A, 0xC9, 0x4F, 0xA5, 0x4C, 0xA4, 0x9F}},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstno"
         "pqrstu",
         {0x8E, 0x95, 0x9B, 0x75, 0xDA, 0xE3, 0x13, 0xDA, 0x8C, 0xF4, 0xF7, 0x28, 0x14, 0xFC, 0x14, 0x3F,
          0x8F, 0x77, 0x79, 0xC6, 0xEB, 0x9F, 0x7F, 0xA1, 0x72, 0x99, 0xAE, 0xAD, 0xB6, 0x88, 0x90, 0x18,
          0x50, 0x1D, 0x28, 0x9E, 0x49, 0x00, 0xF7, 0xE4, 0x33, 0x1B, 0x99, 0xDE, 0xC4, 0xB5, 0x43, 0x3A,
          0xC7, 0xD3, 0x29, 0xEE, 0xB6, 0xDD, 0x26, 0x54, 0x5E, 0x96, 0xE5, 0x5B, 0x87, 0x4B, 0xE9, 0x09}},
    };
    bool ok = true;
    for (const Vector& v : kVectors) {
        TKV_sha512 hash;
        std::array<std::uint8_t, 64> digest{};
        hash.Start();
        hash.AbsorbText(v.message);
        hash.Finish(digest);
        // Every vector is still hashed after a failure, but ok stays false once it has gone false.
        ok = ok && digest == v.digest;
    }
    return ok;
}

} // namespace kvf::crypto
