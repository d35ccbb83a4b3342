/*
 * Implements Blowfish on top of TKV_blockcipher64. ExpandKey mixes the key into fresh copies of
 * the initial P-array and S-boxes. EncryptHalves and DecryptHalves then run the sixteen Feistel
 * rounds over those tables on two 32-bit halves. The block, word and mode methods all lead to
 * these two routines. The modes pass the Forward and Backward functors to the kv_modes64 helpers
 * in place of calls through the virtual EncryptWord, and CBC encryption has its own loop that
 * keeps the two halves separate between blocks. CheckVectors checks encryption and decryption
 * against known answers on a local instance.
 */
#include "crypto/KVblowfish.h"

#include "core/Secure.h"
#include "crypto/KVblowfishtables.h"
#include "crypto/KVbytes.h"
#include "crypto/KVmodes64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kvf::crypto {

namespace {

using kv_bytes::LoadBE32;
using kv_bytes::StoreBE32;

// The round function on a raw table pointer, so the compiler keeps it and the halves in registers. The
// indices are 64-bit so each S-box offset folds into the load's displacement.
[[gnu::always_inline]] inline std::uint32_t F(const std::uint32_t* s, std::uint32_t x) noexcept
{
    // a is the high byte and d the low byte. For x = 0x12345678, a = 0x12, b = 0x34 and d = 0x78.
    const std::size_t a = x >> 24;
    const std::size_t b = (x >> 16) & 0xFF;
    // c is the third byte already multiplied by four. For 0x12345678, (x >> 6) & 0x3FC = 0x158 =
    // 0x56 * 4, a byte offset into the third S-box.
    const std::size_t c = (x >> 6) & 0x3FC; // byte offset: saves a copy of the high-byte register
    const std::size_t d = x & 0xFF;
    // m_sbox holds the four S-boxes back to back, 256 words each, at word offsets 0, 256, 512 and
    // 768.
    const auto* s2 = reinterpret_cast<const unsigned char*>(s + 512);
    std::uint32_t sc;
    // memcpy reads the 4-byte entry at a byte offset without breaking aliasing or alignment rules.
    std::memcpy(&sc, s2 + c, 4);
    // This is Blowfish's F: ((S0[a] + S1[b]) ^ S2[c]) + S3[d], with additions wrapping modulo
    // 2^32.
    return ((s[a] + (s + 256)[b]) ^ sc) + (s + 768)[d];
}

struct KnownAnswer
{
    TKV_block64 key;
    TKV_block64 plain;
    TKV_block64 cipher;
};

// Two vectors of the published Blowfish test set (64-bit keys).
constexpr KnownAnswer kVectors[] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}},
    {{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
     {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11},
     {0x61, 0xF9, 0xC3, 0x80, 0x22, 0x81, 0xB0, 0x96}},
};

} // namespace

TKV_blowfish::TKV_blowfish()
{
    TKV_blowfish::Wipe();
}

TKV_blowfish::~TKV_blowfish()
{
    TKV_blowfish::Wipe();
}

const TKV_cipherinfo& TKV_blowfish::Info() const noexcept
{
    static constexpr TKV_cipherinfo info{Id, Algorithm, MaxKeySize, BlockSize};
    return info;
}

bool TKV_blowfish::CheckVectors()
{
    TKV_blowfish cipher;
    bool ok = true;
    for (const KnownAnswer& v : kVectors) {
        TKV_block64 block;
        cipher.InitKey(v.key, 64);
        cipher.EncryptBlock(v.plain, block);
        // Once ok is false it stays false, but the remaining vectors still run. The result is true
        // only if every encryption and every decryption matched.
        ok = ok && block == v.cipher;
        cipher.ResetChain();
        cipher.DecryptBlock(block, block);
        ok = ok && block == v.plain;
        cipher.Wipe();
    }
    return ok;
}

void TKV_blowfish::Wipe() noexcept
{
    // Sets all 1024 S-box words and 18 P-array words to all-ones, the same pattern the base Wipe
    // gives the chain words.
    core::SecureFill(std::span<std::uint32_t>(m_sbox), 0xFFFFFFFFu);
    core::SecureFill(std::span<std::uint32_t>(m_parray), 0xFFFFFFFFu);
    TKV_blockcipher64::Wipe();
}

[[gnu::always_inline]] inline void TKV_blowfish::EncryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept
{
    const std::uint32_t* s = m_sbox.data();
    const std::uint32_t* p = m_parray.data();
    // The first subkey, p[0], is XORed in up front; the last one, p[17], is applied after the
    // rounds.
    std::uint32_t l = left ^ p[0];
    std::uint32_t r = right;
    // One round per line, the swap folded into the alternation of l and r. The subkey is XORed in before
    // F's result arrives, keeping it off the dependency chain.
    r = (r ^ p[1]) ^ F(s, l);
    l = (l ^ p[2]) ^ F(s, r);
    r = (r ^ p[3]) ^ F(s, l);
    l = (l ^ p[4]) ^ F(s, r);
    r = (r ^ p[5]) ^ F(s, l);
    l = (l ^ p[6]) ^ F(s, r);
    r = (r ^ p[7]) ^ F(s, l);
    l = (l ^ p[8]) ^ F(s, r);
    r = (r ^ p[9]) ^ F(s, l);
    l = (l ^ p[10]) ^ F(s, r);
    r = (r ^ p[11]) ^ F(s, l);
    l = (l ^ p[12]) ^ F(s, r);
    r = (r ^ p[13]) ^ F(s, l);
    l = (l ^ p[14]) ^ F(s, r);
    r = (r ^ p[15]) ^ F(s, l);
    l = (l ^ p[16]) ^ F(s, r);
    // After sixteen rounds the halves come out crossed, which undoes the last swap: the new left
    // half is r XOR p[17], and the new right half is l.
    left = r ^ p[17];
    right = l;
}

[[gnu::always_inline]] inline void TKV_blowfish::DecryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept
{
    const std::uint32_t* s = m_sbox.data();
    const std::uint32_t* p = m_parray.data();
    // Runs the same rounds with the subkeys in reverse order, p[17] first and p[0] last, which
    // inverts the Feistel network.
    std::uint32_t l = left ^ p[17];
    std::uint32_t r = right;
    r = (r ^ p[16]) ^ F(s, l);
    l = (l ^ p[15]) ^ F(s, r);
    r = (r ^ p[14]) ^ F(s, l);
    l = (l ^ p[13]) ^ F(s, r);
    r = (r ^ p[12]) ^ F(s, l);
    l = (l ^ p[11]) ^ F(s, r);
    r = (r ^ p[10]) ^ F(s, l);
    l = (l ^ p[9]) ^ F(s, r);
    r = (r ^ p[8]) ^ F(s, l);
    l = (l ^ p[7]) ^ F(s, r);
    r = (r ^ p[6]) ^ F(s, l);
    l = (l ^ p[5]) ^ F(s, r);
    r = (r ^ p[4]) ^ F(s, l);
    l = (l ^ p[3]) ^ F(s, r);
    r = (r ^ p[2]) ^ F(s, l);
    l = (l ^ p[1]) ^ F(s, r);
    left = r ^ p[0];
    right = l;
}

void TKV_blowfish::EncryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const
{
    CheckInitialized();
    // Bytes 0 to 3 form the big-endian left word and bytes 4 to 7 the right. Both are loaded
    // before any store, so in and out may be the same block, as in CheckVectors.
    std::uint32_t l = LoadBE32(in.data());
    std::uint32_t r = LoadBE32(in.data() + 4);
    EncryptHalves(l, r);
    StoreBE32(out.data(), l);
    StoreBE32(out.data() + 4, r);
}

void TKV_blowfish::DecryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const
{
    CheckInitialized();
    std::uint32_t l = LoadBE32(in.data());
    std::uint32_t r = LoadBE32(in.data() + 4);
    DecryptHalves(l, r);
    StoreBE32(out.data(), l);
    StoreBE32(out.data() + 4, r);
}

[[gnu::always_inline]] inline std::uint64_t TKV_blowfish::Encrypt64(std::uint64_t block) const noexcept
{
    // The high 32 bits are the left half, matching the big-endian order that LoadBE64 gives
    // EncryptWord, so the word and byte forms agree.
    auto l = static_cast<std::uint32_t>(block >> 32);
    auto r = static_cast<std::uint32_t>(block);
    EncryptHalves(l, r);
    return (std::uint64_t{l} << 32) | r;
}

[[gnu::always_inline]] inline std::uint64_t TKV_blowfish::Decrypt64(std::uint64_t block) const noexcept
{
    auto l = static_cast<std::uint32_t>(block >> 32);
    auto r = static_cast<std::uint32_t>(block);
    DecryptHalves(l, r);
    return (std::uint64_t{l} << 32) | r;
}

std::uint64_t TKV_blowfish::EncryptWord(std::uint64_t block) const noexcept
{
    // Skips the base default's byte round trip and its key check; RunMode has already checked the
    // key.
    return Encrypt64(block);
}

std::uint64_t TKV_blowfish::DecryptWord(std::uint64_t block) const noexcept
{
    return Decrypt64(block);
}

namespace {
using Ptr = const std::uint8_t*;
using Out = std::uint8_t*;
} // namespace

// Gives the mode helpers a concrete callable that calls Encrypt64 directly. The base class's
// lambdas instead go through the virtual EncryptWord.
struct TKV_blowfish::Forward
{
    const TKV_blowfish* self;
    [[gnu::always_inline]] std::uint64_t operator()(std::uint64_t b) const noexcept { return self->Encrypt64(b); }
};

struct TKV_blowfish::Backward
{
    const TKV_blowfish* self;
    [[gnu::always_inline]] std::uint64_t operator()(std::uint64_t b) const noexcept { return self->Decrypt64(b); }
};

void TKV_blowfish::CbcEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // CBC encryption is one serial chain, so it keeps the two halves in registers from block to block
    // instead of packing them into a 64-bit register between blocks.
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        // c is the previous ciphertext block, or the chain for the first block. Each plaintext
        // block is XORed into it, encrypted, written out, and kept as the next chain.
        auto l = static_cast<std::uint32_t>(c >> 32);
        auto r = static_cast<std::uint32_t>(c);
        for (; n >= 8; n -= 8, s += 8, d += 8) {
            l ^= LoadBE32(s);
            r ^= LoadBE32(s + 4);
            EncryptHalves(l, r);
            StoreBE32(d, l);
            StoreBE32(d + 4, r);
        }
        // Repacks the last ciphertext into the chain so RunMode saves it and Trailing can finish a
        // remaining partial block of n < 8 bytes.
        c = (std::uint64_t{l} << 32) | r;
        kv_modes64::Trailing(s, d, n, c, Forward{this});
    });
}

void TKV_blowfish::CbcDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        // Forward handles a trailing partial block and Backward the whole blocks.
        kv_modes64::CbcDecrypt(s, d, n, c, Forward{this}, Backward{this});
    });
}

void TKV_blowfish::Cfb8Encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Cfb8Encrypt(s, d, n, c, Forward{this});
    });
}

void TKV_blowfish::Cfb8Decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Cfb8Decrypt(s, d, n, c, Forward{this});
    });
}

void TKV_blowfish::CfbBlockEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::CfbBlockEncrypt(s, d, n, c, Forward{this});
    });
}

void TKV_blowfish::CfbBlockDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::CfbBlockDecrypt(s, d, n, c, Forward{this});
    });
}

void TKV_blowfish::OfbEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out,
            [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) { kv_modes64::Ofb(s, d, n, c, Forward{this}); });
}

void TKV_blowfish::OfbDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // OFB is symmetric, so decryption repeats encryption.
    OfbEncrypt(in, out);
}

void TKV_blowfish::CtrEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out,
            [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) { kv_modes64::Ctr(s, d, n, c, Forward{this}); });
}

void TKV_blowfish::CtrDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // CTR is symmetric, so decryption repeats encryption.
    CtrEncrypt(in, out);
}

void TKV_blowfish::ExpandKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits)
{
    // Only whole bytes key the cipher; the size check guarantees at least one.
    const std::size_t n = keySizeBits / 8;
    for (std::size_t b = 0; b < 4; ++b) {
        // Starts from fresh copies of the initial tables, so re-keying never builds on an earlier
        // key.
        std::copy(KV_BlowfishInitialS[b].begin(), KV_BlowfishInitialS[b].end(), m_sbox.begin() + 256 * b);
    }
    // The key bytes taken cyclically, big-endian, four to a subkey (a wrapping index, not a division per byte).
    std::size_t j = 0;
    // Example with a 5-byte key k0 to k4: P[0] takes k0 k1 k2 k3, P[1] takes k4 k0 k1 k2, and so
    // on through P[17].
    for (std::size_t i = 0; i < 18; ++i) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = (word << 8) | key[j];
            if (++j == n) {
                j = 0;
            }
        }
        m_parray[i] = KV_BlowfishInitialP[i] ^ word;
    }
    // A chain of encryptions starting from an all-zero block, each using the tables as updated so
    // far. 9 encryptions refill the P-array pairs and 512 refill the S-boxes, 521 in all. Changing
    // this order changes every subkey.
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < 18; i += 2) {
        EncryptHalves(l, r);
        m_parray[i] = l;
        m_parray[i + 1] = r;
    }
    for (std::size_t i = 0; i < 1024; i += 2) {
        EncryptHalves(l, r);
        m_sbox[i] = l;
        m_sbox[i + 1] = r;
    }
}

} // namespace kvf::crypto
