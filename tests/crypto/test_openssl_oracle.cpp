// OpenSSL as an independent oracle: random messages through both implementations must agree.
#include "crypto/KVbase64.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVmd5.h"
#include "crypto/KVrc4.h"
#include "crypto/KVsha512.h"

#include "TestHex.h"

#include <gtest/gtest.h>
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/rc4.h>

using kvtest::PseudoRandom;
using kvtest::ToHex;

using namespace kvf::crypto;

namespace {

// Holds OpenSSL's Blowfish key schedule, built from the same key bytes that are handed to
// TKV_blowfish, so each test keys both implementations identically.
struct OracleKey
{
    explicit OracleKey(std::span<const std::uint8_t> key)
    {
        BF_set_key(&schedule, static_cast<int>(key.size()), key.data());
    }
    BF_KEY schedule{};
};

// Message lengths: whole blocks for CBC; anything for the stream-like modes (one call, so OpenSSL's
// partial-block bookkeeping never comes into play).
constexpr std::size_t kBlockLengths[] = {0, 8, 16, 64, 8 * 125, 8192, 8192 * 3 + 8};
// These lengths cover the empty message, lengths under one 8-byte block, one byte past a block
// (9), and lengths that are not block multiples, so the tail of a message is compared too.
constexpr std::size_t kAnyLengths[] = {0, 1, 7, 9, 15, 63, 100, 1001, 8191};

TEST(OpenSslOracle, BlowfishCbcMatches)
{
    // Key lengths run from 1 to 56 bytes (8 to 448 bits). Seeds mix keyLen and n so that every
    // combination gets its own data; for example, keyLen 16 and n 64 give the key seed 16*31+64 =
    // 560.
    for (std::size_t keyLen : {1u, 8u, 16u, 56u}) {
        for (std::size_t n : kBlockLengths) {
            const auto key = PseudoRandom(keyLen, keyLen * 31 + n);
            const auto iv = PseudoRandom(8, n + 5);
            const auto plain = PseudoRandom(n, n + keyLen);
            TKV_blowfish bf;
            // InitKey takes the key size in bits, hence 8 * keyLen.
            bf.InitKey(key, static_cast<std::uint32_t>(8 * keyLen), iv.data());
            std::vector<std::uint8_t> ours(n);
            bf.CbcEncrypt(plain, ours);

            OracleKey ref(key);
            // BF_cbc_encrypt writes the last chaining block back into its IV argument, so it gets
            // a copy and iv stays unchanged for the decrypting instance below.
            auto ivec = iv;
            std::vector<std::uint8_t> theirs(n);
            BF_cbc_encrypt(plain.data(), theirs.data(), static_cast<long>(n), &ref.schedule, ivec.data(), BF_ENCRYPT);
            ASSERT_EQ(ToHex(ours), ToHex(theirs)) << keyLen << "/" << n;

            // A fresh instance decrypts OpenSSL's ciphertext rather than our own, so decryption is
            // checked independently of our encryption.
            TKV_blowfish dec;
            dec.InitKey(key, static_cast<std::uint32_t>(8 * keyLen), iv.data());
            std::vector<std::uint8_t> back(n);
            dec.CbcDecrypt(theirs, back);
            EXPECT_EQ(back, plain);
        }
    }
}

TEST(OpenSslOracle, BlowfishCfbAndOfbMatch)
{
    for (std::size_t n : kAnyLengths) {
        const auto key = PseudoRandom(56, n);
        const auto plain = PseudoRandom(n, n + 1);
        OracleKey ref(key);
        // No chaining block given: ours starts from E(0); hand OpenSSL the same.
        std::array<std::uint8_t, 8> zero{};
        std::array<std::uint8_t, 8> start{};
        BF_ecb_encrypt(zero.data(), start.data(), &ref.schedule, BF_ENCRYPT);

        for (TKV_ciphermode mode : {cmCFBblock, cmOFB}) {
            TKV_blowfish bf;
            // 448 bits matches the 56-byte key made above.
            bf.InitKey(key, 448);
            bf.CipherMode = mode;
            std::vector<std::uint8_t> ours(n);
            bf.EncryptBytes(plain, ours);

            auto ivec = start;
            // num is OpenSSL's byte offset inside the current 64-bit block; 0 starts on a block
            // boundary, like our fresh instance.
            int num = 0;
            std::vector<std::uint8_t> theirs(n);
            if (mode == cmCFBblock) {
                BF_cfb64_encrypt(plain.data(), theirs.data(), static_cast<long>(n), &ref.schedule, ivec.data(), &num,
                                 BF_ENCRYPT);
            } else {
                BF_ofb64_encrypt(plain.data(), theirs.data(), static_cast<long>(n), &ref.schedule, ivec.data(), &num);
            }
            ASSERT_EQ(ToHex(ours), ToHex(theirs)) << int(mode) << "/" << n;
        }
    }
}

// EVP_Digest fills up to EVP_MAX_MD_SIZE bytes and stores the real digest length in len. Only
// those bytes are hex-encoded: 16 for MD5, 64 for SHA-512.
std::string OracleDigest(const EVP_MD* md, std::span<const std::uint8_t> data)
{
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> out{};
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr);
    return ToHex(std::span(out).first(len));
}

template <typename Hash> std::string OurDigest(std::span<const std::uint8_t> data)
{
    Hash h;
    // HashSize is in bits, so the buffer is HashSize / 8 bytes (512 / 8 = 64 for SHA-512).
    std::array<std::uint8_t, Hash::HashSize / 8> out{};
    h.Start();
    h.Absorb(data);
    h.Finish(out);
    return ToHex(out);
}

TEST(OpenSslOracle, Sha512AndMd5Match)
{
    // Padding boundaries of both block sizes, then larger multi-block messages.
    const std::size_t lengths[] = {0,   1,   55,  56,  63,  64,  65,  111,  112,  113,   119,
                                   120, 127, 128, 129, 239, 240, 256, 1000, 4097, 100003};
    // Each algorithm appends an 8-byte (MD5) or 16-byte (SHA-512) length field, so 55/56 and
    // 111/112 are where the padding first needs an extra block.
    for (std::size_t n : lengths) {
        const auto msg = PseudoRandom(n, n * 7 + 3);
        EXPECT_EQ(OurDigest<TKV_sha512>(msg), OracleDigest(EVP_sha512(), msg)) << n;
        EXPECT_EQ(OurDigest<TKV_md5>(msg), OracleDigest(EVP_md5(), msg)) << n;
    }
}

TEST(OpenSslOracle, Rc4SingleCallMatches)
{
    // Key lengths go from 1 byte up to 256 bytes (2048 bits), the largest size TKV_rc4 accepts.
    for (std::size_t keyLen : {1u, 5u, 16u, 64u, 256u}) {
        const auto key = PseudoRandom(keyLen, keyLen);
        const auto plain = PseudoRandom(3000, keyLen + 1);
        TKV_rc4 ours;
        ours.InitKey(key, static_cast<std::uint32_t>(8 * keyLen));
        std::vector<std::uint8_t> a(plain.size());
        ours.EncryptBytes(plain, a);
        RC4_KEY ref;
        RC4_set_key(&ref, static_cast<int>(keyLen), key.data());
        std::vector<std::uint8_t> b(plain.size());
        // Both sides encrypt all 3000 bytes in one call, so only a single-call keystream is
        // compared.
        RC4(&ref, plain.size(), plain.data(), b.data());
        EXPECT_EQ(a, b) << keyLen;
    }
}

TEST(OpenSslOracle, Base64Matches)
{
    // Lengths 0 to 5 cover every padding case. 57 bytes encode to exactly 76 characters.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 1000u, 4096u}) {
        const auto bytes = PseudoRandom(n, n + 9);
        // EVP_EncodeBlock writes a terminating NUL after the text, so one extra byte is reserved.
        // Its return value excludes the NUL, and the resize drops it. For example, n = 5 gives 8
        // characters.
        std::string theirs(Base64EncodedSize(n) + 1, '\0');
        const int len =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()), bytes.data(), static_cast<int>(n));
        theirs.resize(static_cast<std::size_t>(len));
        EXPECT_EQ(Base64EncodeText(std::string(bytes.begin(), bytes.end())), theirs) << n;
    }
}

} // namespace
