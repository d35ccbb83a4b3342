/*
 * These tests check TKV_rc4 against RFC 6229 keystream prefixes and its own class constants. The
 * raw keystream is read by encrypting zeros, which also shows that ResetChain returns to the
 * freshly keyed stream. Each EncryptBytes call does not continue the previous call's stream, so a
 * message split across calls decrypts only with the same split. The tests also cover deriving a
 * key from text through the whole SHA-512 digest, the text round trip, and how invalid key sizes
 * and unkeyed use are rejected with EKV_cipher.
 */
#include "crypto/KVconst.h"
#include "crypto/KVrc4.h"
#include "crypto/KVsha512.h"

#include "TestHex.h"

#include <gtest/gtest.h>

using kvtest::FromHex;
using kvtest::ToHex;

using namespace kvf::crypto;

namespace {

// Encrypting an all-zero buffer in place leaves exactly the keystream, since RC4 XORs the
// keystream into the data.
std::vector<std::uint8_t> Keystream(TKV_rc4& rc4, std::size_t n)
{
    std::vector<std::uint8_t> buf(n, 0);
    rc4.EncryptBytes(buf, buf);
    return buf;
}

struct Rfc6229Case
{
    const char* key;
    const char* first32; // keystream bytes 0 to 31
};

// Lets gtest name a failing parameter by its key string instead of dumping the struct's bytes.
void PrintTo(const Rfc6229Case& c, std::ostream* os)
{
    *os << "key " << c.key;
}

class Rc4Keystream : public ::testing::TestWithParam<Rfc6229Case>
{
};

TEST_P(Rc4Keystream, FirstCallMatchesRfc6229)
{
    const auto key = FromHex(GetParam().key);
    TKV_rc4 rc4;
    // For example, a 5-byte key is passed as 40 bits.
    rc4.InitKey(key, static_cast<std::uint32_t>(8 * key.size()));
    EXPECT_EQ(ToHex(Keystream(rc4, 32)), GetParam().first32);
    // After ResetChain the same first 32 bytes must come out again.
    rc4.ResetChain();
    EXPECT_EQ(ToHex(Keystream(rc4, 32)), GetParam().first32);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc6229, Rc4Keystream,
    ::testing::Values(Rfc6229Case{"0102030405", "B2396305F03DC027CCC3524A0A1118A86982944F18FC82D589C403A47A0D0919"},
                      Rfc6229Case{"01020304050607", "293F02D47F37C9B633F2AF5285FEB46BE620F1390D19BD84E2E0FD752031AFC1"},
                      Rfc6229Case{"0102030405060708",
                                  "97AB8A1BF0AFB96132F2F67258DA15A88263EFDB45C4A18684EF87E6B19E5B09"},
                      Rfc6229Case{"0102030405060708090A0B0C0D0E0F10",
                                  "9AC7CC9A609D1EF7B2932899CDE41B975248C4959014126A6E8A84F11D1A9E1C"}));

TEST(Rc4, IndicesRestartOnEveryCall)
{
    const auto key = FromHex("0102030405");
    TKV_rc4 one;
    one.InitKey(key, 40);
    const auto whole = Keystream(one, 10);
    TKV_rc4 two;
    two.InitKey(key, 40);
    auto first = Keystream(two, 5);
    const auto second = Keystream(two, 5);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin()));
    // The second 5-byte call does not produce bytes 5 to 9 of the single 10-byte call, so state is
    // not carried from one call to the next.
    EXPECT_FALSE(std::equal(second.begin(), second.end(), whole.begin() + 5));

    // Decryption in the same split restores the message.
    const auto plain = kvtest::PseudoRandom(10, 8);
    TKV_rc4 enc;
    enc.InitKey(key, 40);
    std::vector<std::uint8_t> cipher(10);
    // Encryption and decryption therefore have to be split at the same point, here 5 + 5 bytes.
    enc.EncryptBytes(std::span(plain).first(5), std::span(cipher).first(5));
    enc.EncryptBytes(std::span(plain).subspan(5), std::span(cipher).subspan(5));
    TKV_rc4 dec;
    dec.InitKey(key, 40);
    std::vector<std::uint8_t> back(10);
    dec.DecryptBytes(std::span(cipher).first(5), std::span(back).first(5));
    dec.DecryptBytes(std::span(cipher).subspan(5), std::span(back).subspan(5));
    EXPECT_EQ(back, plain);
}

TEST(Rc4, KeyFromTextUsesTheWholeSha512Digest)
{
    std::array<std::uint8_t, 64> digest{};
    TKV_sha512 hash;
    hash.Start();
    hash.AbsorbText("rc4 key");
    hash.Finish(digest);
    TKV_rc4 fromText;
    fromText.InitKeyFromText("rc4 key", TKV_sha512::Class());
    TKV_rc4 fromBytes;
    // 512 bits is the whole 64-byte SHA-512 digest, the same key InitKeyFromText is expected to
    // derive.
    fromBytes.InitKey(digest, 512);
    EXPECT_EQ(Keystream(fromText, 64), Keystream(fromBytes, 64));
    digest[63] ^= 1; // the last digest byte is part of the key
    TKV_rc4 tampered;
    tampered.InitKey(digest, 512);
    // fromBytes has already produced 64 bytes, so ResetChain brings it back to its freshly keyed
    // stream before the comparison.
    fromBytes.ResetChain();
    EXPECT_NE(Keystream(tampered, 64), Keystream(fromBytes, 64));
}

TEST(Rc4, TextRoundTripAndLength)
{
    TKV_rc4 enc;
    enc.InitKeyFromText("k", TKV_sha512::Class());
    const std::string encoded = enc.EncryptText("abc");
    // Three bytes come out as 4 characters, the size of a Base64 encoding of 3 bytes.
    EXPECT_EQ(encoded.size(), 4u);
    TKV_rc4 dec;
    dec.InitKeyFromText("k", TKV_sha512::Class());
    EXPECT_EQ(dec.DecryptText(encoded), "abc");
}

TEST(Rc4, KeySizesAndUnkeyedUse)
{
    // 300 bytes is enough for the 2048-bit maximum; 8 and 2048 bits are the accepted bounds.
    const std::vector<std::uint8_t> key(300, 7);
    TKV_rc4 rc4;
    EXPECT_NO_THROW(rc4.InitKey(key, 2048));
    EXPECT_NO_THROW(rc4.InitKey(key, 8));
    // Rejected sizes: 0, 4 (below 8 bits), 10 (not whole bytes) and 2052 (above 2048). Each
    // failing InitKey leaves the instance uninitialized, even right after a successful one.
    for (std::uint32_t bad : {0u, 4u, 10u, 2052u}) {
        try {
            rc4.InitKey(key, bad);
            FAIL() << bad;
        } catch (const EKV_cipher& e) {
            EXPECT_STREQ(e.what(), KV_msgInvalidKeySize);
        }
        EXPECT_FALSE(rc4.Initialized());
    }
    // The last InitKey failed, so rc4 is unkeyed here, and both encryption and text decryption
    // must throw.
    std::vector<std::uint8_t> buf(4);
    try {
        rc4.EncryptBytes(buf, buf);
        FAIL() << "unkeyed encrypt accepted";
    } catch (const EKV_cipher& e) {
        EXPECT_STREQ(e.what(), KV_msgCipherNotInitialized);
    }
    EXPECT_THROW(rc4.DecryptText("YWJj"), EKV_cipher);
}

TEST(Rc4, ClassValues)
{
    static_assert(TKV_rc4::Id == 19 && TKV_rc4::MaxKeySize == 2048 && TKV_rc4::Algorithm == "RC4");
    TKV_rc4 rc4;
    EXPECT_EQ(rc4.Info().MaxKeySize, 2048);
    EXPECT_FALSE(rc4.Initialized());
    // CheckVectors is expected to report that the built-in self-test passes.
    EXPECT_TRUE(TKV_rc4::CheckVectors());
}

} // namespace
