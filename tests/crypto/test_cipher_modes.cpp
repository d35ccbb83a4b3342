/*
 * Tests the Blowfish cipher's chaining modes, its base64 text operations, key derivation from a
 * hashed passphrase, and copying between streams through the cipher. The helpers key every object
 * with the same fixed key and IV, so two freshly keyed objects start from the same chaining
 * register and their outputs can be compared byte for byte. Many tests depend on that register
 * persisting between calls: a second encryption on the same object continues the chain, while
 * ResetChain or SetChainBlock starts it over. MemoryStream is an in-memory TKV_stream that counts
 * reads, can cap each read and can refuse writes, so the copy tests can observe chunking and
 * failures.
 */
#include "crypto/KVbase64.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVconst.h"
#include "crypto/KVmd5.h"
#include "crypto/KVrc4.h"
#include "crypto/KVsha512.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using kvtest::Bytes;
using kvtest::FromHex;
using kvtest::PseudoRandom;
using kvtest::ToHex;

using namespace kvf::crypto;

namespace {

// Every object keyed by Keyed starts with this register. The CBC trailing-byte test rebuilds the
// first block from it, and the reset test restores it through SetChainBlock.
const TKV_block64 kIv{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// The key is 16 bytes and is given as 128 bits. The mode defaults to CBC, and each test that
// compares two objects keys both of them here.
void Keyed(TKV_blowfish& bf, TKV_ciphermode mode = cmCBC)
{
    bf.InitKey(FromHex("0123456789ABCDEFF0E1D2C3B4A59687"), 128, kIv.data());
    bf.CipherMode = mode;
}

// The output has exactly the input's size, so the tests can check that no mode expands the data.
// Each call returns a fresh vector, while the cipher's register carries on from call to call.
std::vector<std::uint8_t> Encrypt(TKV_cipher& c, std::span<const std::uint8_t> in)
{
    std::vector<std::uint8_t> out(in.size());
    c.EncryptBytes(in, out);
    return out;
}

std::vector<std::uint8_t> Decrypt(TKV_cipher& c, std::span<const std::uint8_t> in)
{
    std::vector<std::uint8_t> out(in.size());
    c.DecryptBytes(in, out);
    return out;
}

// Eric Young's chaining-mode data: 16-byte key, IV FEDCBA9876543210, "7654321 Now is the time for \0".
const std::vector<std::uint8_t> kChainPlain = FromHex("37363534333231204E6F77206973207468652074696D6520666F722000");

// One published row: the mode, how many leading bytes of kChainPlain to encrypt, and the expected
// ciphertext in hex.
struct PublishedModeCase
{
    TKV_ciphermode mode;
    std::size_t length;
    const char* cipher;
};

// Lets gtest print a failing parameter as its mode and length instead of raw struct bytes.
void PrintTo(const PublishedModeCase& c, std::ostream* os)
{
    ::PrintTo(c.mode, os);
    *os << " " << c.length << " bytes";
}

class PublishedModes : public ::testing::TestWithParam<PublishedModeCase>
{
};

// Decryption uses a second, freshly keyed object, so it starts from the IV and not from the
// register that encryption left behind.
TEST_P(PublishedModes, MatchPublishedChainingData)
{
    const PublishedModeCase c = GetParam();
    // Takes a prefix of kChainPlain: 24 bytes (three whole blocks) for CBC, and all 29 bytes for
    // CFB and OFB.
    const std::span<const std::uint8_t> plain(kChainPlain.data(), c.length);
    TKV_blowfish bf;
    Keyed(bf, c.mode);
    EXPECT_EQ(ToHex(Encrypt(bf, plain)), c.cipher);
    TKV_blowfish back;
    Keyed(back, c.mode);
    EXPECT_EQ(Decrypt(back, FromHex(c.cipher)), std::vector<std::uint8_t>(plain.begin(), plain.end()));
}

// CBC in whole blocks only (the published text is zero-padded); CFB and OFB include a partial block.
INSTANTIATE_TEST_SUITE_P(
    EricYoung, PublishedModes,
    ::testing::Values(PublishedModeCase{cmCBC, 24, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D9"},
                      PublishedModeCase{cmCFBblock, 29, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
                      PublishedModeCase{cmOFB, 29, "E73214A2822139CA62B343CC5B65587310DD908D0C241B2263C2CF80DA"}));

// The five modes covered by the EveryMode suite; the text test also loops over this list.
constexpr TKV_ciphermode kModes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};

class EveryMode : public ::testing::TestWithParam<TKV_ciphermode>
{
};

// Lengths 0 to 20 cover empty input, less than one block, exactly 8 and 16 bytes, and partial
// trailing blocks. The ciphertext size must equal n, and from 4 bytes on it must also differ from
// the plaintext.
TEST_P(EveryMode, RoundTripsLengthsZeroToTwentyWithoutExpansion)
{
    for (std::size_t n = 0; n <= 20; ++n) {
        const auto plain = PseudoRandom(n, n + 100);
        TKV_blowfish enc;
        Keyed(enc, GetParam());
        const auto cipher = Encrypt(enc, plain);
        ASSERT_EQ(cipher.size(), n);
        if (n >= 4) {
            EXPECT_NE(cipher, plain) << n;
        }
        TKV_blowfish dec;
        Keyed(dec, GetParam());
        EXPECT_EQ(Decrypt(dec, cipher), plain) << "length " << n;
    }
}

// Passing one buffer as both input and output must give the same bytes as separate buffers, so
// every mode has to tolerate aliased input and output.
TEST_P(EveryMode, InPlaceEqualsSeparateBuffers)
{
    const auto plain = PseudoRandom(37, 7);
    TKV_blowfish a;
    TKV_blowfish b;
    Keyed(a, GetParam());
    Keyed(b, GetParam());
    auto buffer = plain;
    a.EncryptBytes(buffer, buffer);
    EXPECT_EQ(buffer, Encrypt(b, plain));
}

// The pieces of 8, 0, 24, 16 and 13 bytes add up to 61, and every cut falls on a multiple of 8 (8,
// 8, 32, 48). Matching a single call therefore shows that the register carries across calls and
// that a zero-length call leaves it untouched.
TEST_P(EveryMode, SplitAtBlockBoundariesEqualsOneCall)
{
    const auto plain = PseudoRandom(61, 3);
    TKV_blowfish whole;
    Keyed(whole, GetParam());
    const auto expected = Encrypt(whole, plain);

    TKV_blowfish pieces;
    Keyed(pieces, GetParam());
    std::vector<std::uint8_t> got;
    std::size_t pos = 0;
    for (std::size_t len : {8u, 0u, 24u, 16u, 13u}) {
        const auto part = Encrypt(pieces, std::span(plain).subspan(pos, len));
        got.insert(got.end(), part.begin(), part.end());
        pos += len;
    }
    EXPECT_EQ(got, expected);

    // Decryption in a different split of whole blocks still recovers the message.
    TKV_blowfish back;
    Keyed(back, GetParam());
    // Decryption cuts at 40 bytes (five blocks), a boundary that encryption did not use; the
    // remaining 21 bytes hold the 5-byte partial tail.
    auto first = Decrypt(back, std::span(expected).subspan(0, 40));
    const auto second = Decrypt(back, std::span(expected).subspan(40));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, plain);
}

// The direct object stays in CBC mode, so equality also shows that the per-mode methods ignore
// CipherMode and that EncryptBytes only picks among them.
TEST_P(EveryMode, EncryptBytesDispatchesOnCipherMode)
{
    const auto plain = PseudoRandom(29, 11);
    TKV_blowfish viaMode;
    Keyed(viaMode, GetParam());
    TKV_blowfish direct;
    Keyed(direct);
    std::vector<std::uint8_t> expected(plain.size());
    switch (GetParam()) {
    case cmCBC:
        direct.CbcEncrypt(plain, expected);
        break;
    case cmCFB8bit:
        direct.Cfb8Encrypt(plain, expected);
        break;
    case cmCFBblock:
        direct.CfbBlockEncrypt(plain, expected);
        break;
    case cmOFB:
        direct.OfbEncrypt(plain, expected);
        break;
    case cmCTR:
        direct.CtrEncrypt(plain, expected);
        break;
    }
    EXPECT_EQ(Encrypt(viaMode, plain), expected);
}

// The uninitialised check must fire before any length check, so even a zero-byte call in either
// direction throws.
TEST_P(EveryMode, UnkeyedObjectRaisesEvenForEmptyInput)
{
    TKV_blowfish bf;
    bf.CipherMode = GetParam();
    std::vector<std::uint8_t> none;
    try {
        bf.EncryptBytes(none, none);
        FAIL() << "no exception";
    } catch (const EKV_blockcipher& e) {
        EXPECT_STREQ(e.what(), KV_msgCipherNotInitialized);
    }
    EXPECT_THROW(bf.DecryptBytes(none, none), EKV_blockcipher);
}

// Each instantiated test is named after the printed form of its mode.
INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// A mode value of 9 lies outside the enumeration; EncryptBytes then neither throws nor alters the
// buffer.
TEST(CipherModes, ModeOutsideTheEnumerationLeavesDataAlone)
{
    TKV_blowfish bf;
    Keyed(bf);
    bf.CipherMode = static_cast<TKV_ciphermode>(9);
    auto data = PseudoRandom(16, 1);
    const auto before = data;
    bf.EncryptBytes(data, data);
    EXPECT_EQ(data, before);
}

// With 13 bytes, CBC yields C0 = E(P0 xor IV). The 5 trailing bytes are not padded: they are XORed
// with E(C0), and E(C0) is what remains in the chain register afterwards.
TEST(CipherModes, CbcTrailingBytesAreXoredWithEncryptedRegister)
{
    const auto plain = PseudoRandom(13, 5);
    TKV_blowfish bf;
    Keyed(bf);
    const auto cipher = Encrypt(bf, plain);

    TKV_blowfish ref;
    Keyed(ref);
    TKV_block64 block{};
    for (std::size_t i = 0; i < 8; ++i) {
        block[i] = plain[i] ^ kIv[i];
    }
    ref.EncryptBlock(block, block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), cipher.begin()));
    // ref was keyed identically and has not been used for chaining, so its raw block encryption
    // reproduces the register value.
    ref.EncryptBlock(block, block); // C := E(C), C being the first ciphertext block
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(cipher[8 + i], plain[8 + i] ^ block[i]) << i;
    }
    TKV_block64 chain{};
    bf.GetChainBlock(chain);
    EXPECT_EQ(chain, block);
}

// In CTR mode the register is a big-endian 64-bit counter: the last byte is least significant,
// carries ripple leftwards, and all FF wraps to zero. For example, 00 00 00 01 FF FF FF FF plus
// one gives 00 00 00 02 00 00 00 00.
TEST(CipherModes, CounterIsBigEndianAndWraps)
{
    struct Case
    {
        TKV_block64 start;
        TKV_block64 next;
        TKV_block64 third;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0xFF}, {0, 0, 0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 1}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 2, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 0xFE}, {1, 2, 3, 4, 5, 6, 7, 0xFF}, {1, 2, 3, 4, 5, 6, 8, 0}},
    };
    for (const Case& c : cases) {
        TKV_blowfish bf;
        Keyed(bf, cmCTR);
        bf.SetChainBlock(c.start);
        // Encrypting 19 zero bytes exposes the keystream directly: E(start), then E(next), then
        // the first three bytes of E(third).
        const std::vector<std::uint8_t> zeros(16 + 3, 0);
        const auto stream = Encrypt(bf, zeros);
        TKV_block64 k0{};
        TKV_block64 k1{};
        TKV_block64 k2{};
        // EncryptBlock is a single raw block operation. The later register check requires that it
        // leaves the counter where the stream left it.
        bf.EncryptBlock(c.start, k0);
        bf.EncryptBlock(c.next, k1);
        bf.EncryptBlock(c.third, k2);
        EXPECT_TRUE(std::equal(k0.begin(), k0.end(), stream.begin())) << ToHex(c.start);
        EXPECT_TRUE(std::equal(k1.begin(), k1.end(), stream.begin() + 8)) << ToHex(c.start);
        EXPECT_TRUE(std::equal(k2.begin(), k2.begin() + 3, stream.begin() + 16)) << ToHex(c.start);
        TKV_block64 chain{};
        bf.GetChainBlock(chain); // the partial block advanced the counter too
        // Computes third + 1 with the same carry rule: the loop increments from byte 7 and moves
        // left only while a byte has wrapped to 0.
        TKV_block64 fourth = c.third;
        for (int i = 7; i >= 0 && ++fourth[static_cast<std::size_t>(i)] == 0; --i) {
        }
        EXPECT_EQ(chain, fourth) << ToHex(c.start);
    }
}

// Feeding 23 bytes one call at a time must match a single call, so the CFB-8 shift register
// advances by one byte per byte processed and keeps its state between calls.
TEST(CipherModes, Cfb8RegisterRunsOnByteByByte)
{
    const auto plain = PseudoRandom(23, 9);
    TKV_blowfish whole;
    Keyed(whole, cmCFB8bit);
    const auto expected = Encrypt(whole, plain);
    TKV_blowfish bytewise;
    Keyed(bytewise, cmCFB8bit);
    std::vector<std::uint8_t> got;
    got.reserve(plain.size());
    for (std::uint8_t b : plain) {
        got.push_back(Encrypt(bytewise, std::span(&b, 1))[0]);
    }
    EXPECT_EQ(got, expected);
    // The register now holds the last eight ciphertext bytes.
    TKV_block64 chain{};
    bytewise.GetChainBlock(chain);
    EXPECT_TRUE(std::equal(chain.begin(), chain.end(), expected.end() - 8));
}

// The second encryption continues from the register left by the first, so it differs. ResetChain
// and SetChainBlock(kIv) both return to the starting state. Wipe unkeys the object, after which
// ResetChain throws.
TEST(CipherModes, ResetChainAndSetChainBlockStartOver)
{
    const auto plain = PseudoRandom(20, 2);
    TKV_blowfish bf;
    Keyed(bf);
    const auto first = Encrypt(bf, plain);
    EXPECT_NE(Encrypt(bf, plain), first);
    bf.ResetChain();
    EXPECT_EQ(Encrypt(bf, plain), first);
    bf.SetChainBlock(kIv);
    EXPECT_EQ(Encrypt(bf, plain), first);
    bf.Wipe();
    EXPECT_THROW(bf.ResetChain(), EKV_blockcipher);
}

// ---- text operations ----

void KeyFromText(TKV_cipher& c)
{
    // Keys the cipher from the SHA-512 digest of the passphrase; the KeyFromText tests show which
    // digest bytes are used.
    c.InitKeyFromText("correct horse", TKV_sha512::Class());
}

// Encoded length is 4 * ceil(n / 3): 0→0, 1→4, 3→4, 5→8 and 17→24. No IV, header or block padding
// is added before base64. When n mod 3 is 2, exactly one '=' ends the text.
TEST(CipherText, EncryptTextGivesPaddedBase64OfSameLength)
{
    struct Case
    {
        std::string_view plain;
        std::size_t encodedLength;
    };
    for (const Case c : {Case{"", 0}, Case{"a", 4}, Case{"abc", 4}, Case{"abcde", 8}, Case{"abcdefghijklmnopq", 24}}) {
        TKV_blowfish bf;
        KeyFromText(bf);
        const std::string encoded = bf.EncryptText(c.plain);
        EXPECT_EQ(encoded.size(), c.encodedLength) << c.plain;
        if (c.plain.size() % 3 == 2) {
            EXPECT_EQ(encoded.back(), '=');
            EXPECT_NE(encoded[encoded.size() - 2], '=');
        }
    }
}

// The expected text is built with Cfb8Encrypt from the IV followed by base64. Every mode must give
// that same text and decrypt it back, so the text operations ignore CipherMode.
TEST(CipherText, TextOperationsUse8BitCfbWhateverTheMode)
{
    // The \xB5 separators are non-ASCII bytes and must survive the round trip unchanged.
    const std::string_view line = "user\xB5pass\xB5word";
    TKV_blowfish raw;
    KeyFromText(raw);
    std::string cfb(line.size(), '\0');
    raw.Cfb8Encrypt(Bytes(line), std::span(reinterpret_cast<std::uint8_t*>(cfb.data()), cfb.size()));
    const std::string expected = Base64EncodeText(cfb);

    for (TKV_ciphermode mode : kModes) {
        TKV_blowfish bf;
        KeyFromText(bf);
        bf.CipherMode = mode;
        EXPECT_EQ(bf.EncryptText(line), expected) << int(mode);
        TKV_blowfish back;
        KeyFromText(back);
        back.CipherMode = mode;
        EXPECT_EQ(back.DecryptText(expected), line);
    }
}

// Successive EncryptText calls on one object share the CFB-8 register, so the lines form one
// stream and must be decrypted in the same order.
TEST(CipherText, LinesFormOneStreamAcrossCalls)
{
    const std::string_view lines[] = {"[Accounts]", "mail\xB5me@example.org\xB5hunter2", "ok", "a longer third line"};
    TKV_blowfish enc;
    KeyFromText(enc);
    std::vector<std::string> encoded;
    for (std::string_view l : lines) {
        encoded.push_back(enc.EncryptText(l));
    }
    TKV_blowfish fresh;
    KeyFromText(fresh);
    EXPECT_NE(fresh.EncryptText(lines[1]), encoded[1]); // the register ran on from the first line

    TKV_blowfish inOrder;
    KeyFromText(inOrder);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_EQ(inOrder.DecryptText(encoded[i]), lines[i]);
    }

    // Out of order: the first eight bytes of the line are garbled, the rest decrypts.
    TKV_blowfish skipped;
    KeyFromText(skipped);
    const std::string second = skipped.DecryptText(encoded[1]);
    ASSERT_EQ(second.size(), lines[1].size());
    EXPECT_NE(second.substr(0, 8), lines[1].substr(0, 8));
    EXPECT_EQ(second.substr(8), lines[1].substr(8));
}

// Texts shorter than one base64 quad decode to no bytes. DecryptText returns an empty string and
// leaves the register alone, as shown by the full line still decrypting from the IV afterwards.
TEST(CipherText, ShortTextDecodesToNothingAndLeavesRegister)
{
    const std::string line = "some secret line";
    TKV_blowfish enc;
    KeyFromText(enc);
    const std::string encoded = enc.EncryptText(line);
    TKV_blowfish bf;
    KeyFromText(bf);
    for (std::string_view shortText : {"", "Q", "QQ", "QQ="}) {
        EXPECT_EQ(bf.DecryptText(shortText), "");
    }
    EXPECT_EQ(bf.DecryptText(encoded), line);
}

TEST(CipherText, DecryptedTextKeepsZeroBytes)
{
    // Built with an explicit length so the embedded zero bytes are part of the string; the round
    // trip must keep all 6 bytes.
    const std::string line("a\0b\0\0c", 6);
    TKV_blowfish enc;
    KeyFromText(enc);
    TKV_blowfish dec;
    KeyFromText(dec);
    EXPECT_EQ(dec.DecryptText(enc.EncryptText(line)), line);
}

// Text operations check for a key first, even when the input is empty.
TEST(CipherText, UnkeyedObjectRaisesOnText)
{
    TKV_blowfish bf;
    EXPECT_THROW(bf.EncryptText(""), EKV_blockcipher);
    EXPECT_THROW(bf.DecryptText("YWJj"), EKV_blockcipher);
}

// ---- key from text ----

TEST(KeyFromText, BlowfishTakesFirst56BytesOfSha512)
{
    // Covers the empty passphrase and one containing non-ASCII bytes. SHA-512 yields 64 bytes, but
    // only the first 56 (448 bits) key Blowfish; equal P-arrays and S-boxes show identical key
    // schedules.
    for (std::string_view text : {std::string_view{}, std::string_view{"p\xE4ssw\xF6rd"}}) {
        std::array<std::uint8_t, 64> digest{};
        TKV_sha512 hash;
        hash.Start();
        hash.AbsorbText(text);
        hash.Finish(digest);

        TKV_blowfish fromText;
        fromText.InitKeyFromText(text, TKV_sha512::Class());
        TKV_blowfish fromBytes;
        fromBytes.InitKey(std::span(digest).first(56), 448);
        EXPECT_TRUE(std::ranges::equal(fromText.PArray(), fromBytes.PArray()));
        EXPECT_TRUE(std::ranges::equal(fromText.SBox(), fromBytes.SBox()));
        // The last eight digest bytes play no part.
        digest[63] ^= 0xFF;
        TKV_blowfish tampered;
        // The key is given all 64 bytes but only 448 bits of them, so the flipped final byte is
        // never read.
        tampered.InitKey(digest, 448);
        EXPECT_TRUE(std::ranges::equal(tampered.PArray(), fromBytes.PArray()));
    }
}

// MD5's 16-byte digest is 128 bits, below 448, so the whole digest becomes the key.
TEST(KeyFromText, ShorterHashKeysWithItsWholeDigest)
{
    std::array<std::uint8_t, 16> digest{};
    TKV_md5 hash;
    hash.Start();
    hash.AbsorbText("k");
    hash.Finish(digest);
    TKV_blowfish fromText;
    fromText.InitKeyFromText("k", TKV_md5::Class());
    TKV_blowfish fromBytes;
    fromBytes.InitKey(digest, 128);
    EXPECT_TRUE(std::ranges::equal(fromText.PArray(), fromBytes.PArray()));
}

// A hash factory that throws before creating anything, used to force a failure while deriving the
// key.
std::unique_ptr<TKV_hash> FailingFactory()
{
    throw std::bad_alloc();
}

// The three classes fail in different ways: the factory throws, the size is -1, or the size is 4
// bits. Each failure surfaces as EKV_cipher with KV_msgDigestAllocation. The object was keyed
// beforehand and must end up unkeyed, so a failed re-key does not leave the old key in place.
TEST(KeyFromText, AnyFailureBecomesTheDigestMessage)
{
    const TKV_hashclass failing{99, "broken", 512, &FailingFactory, nullptr};
    const TKV_hashclass noSize{98, "nothing", -1, TKV_hash::Class().Create, nullptr};
    const TKV_hashclass tooShort{97, "tiny", 4, TKV_hash::Class().Create, nullptr};
    for (const TKV_hashclass* cls : {&failing, &noSize, &tooShort}) {
        TKV_blowfish bf;
        KeyFromText(bf);
        try {
            bf.InitKeyFromText("x", *cls);
            FAIL() << cls->Algorithm;
        } catch (const EKV_cipher& e) {
            EXPECT_STREQ(e.what(), KV_msgDigestAllocation);
        }
        EXPECT_FALSE(bf.Initialized()) << cls->Algorithm;
    }
}

// ---- stream copies ----

class MemoryStream final : public TKV_stream
{
public:
    // maxRead caps how much each Read returns; by default reads are uncapped. Reads and writes
    // share m_data: reads consume it from m_pos, and writes append to it.
    explicit MemoryStream(std::vector<std::uint8_t> data = {}, std::size_t maxRead = SIZE_MAX)
        : m_data(std::move(data)), m_maxRead(maxRead)
    {
    }

    // Returns the smallest of the buffer size, the bytes remaining and the cap, so 0 at the end of
    // the data.
    std::size_t Read(std::span<std::uint8_t> buf) override
    {
        ++reads;
        const std::size_t n = std::min({buf.size(), m_data.size() - m_pos, m_maxRead});
        std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos), n, buf.begin());
        m_pos += n;
        return n;
    }

    // With failWrites set, Write reports that 0 bytes were written.
    std::size_t Write(std::span<const std::uint8_t> buf) override
    {
        if (failWrites) {
            return 0;
        }
        m_data.insert(m_data.end(), buf.begin(), buf.end());
        return buf.size();
    }

    const std::vector<std::uint8_t>& Data() const { return m_data; }

    int reads = 0;
    bool failWrites = false;

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_pos = 0;
    std::size_t m_maxRead;
};

// The message is two 8192-byte spans plus 5 bytes; the test expects exactly three reads.
// DecryptCopy must then reverse the stream from the same starting register.
TEST(CipherCopy, CopiesThroughChunksOfTheCbcStream)
{
    const auto plain = PseudoRandom(8192 * 2 + 5, 42);
    MemoryStream source(plain);
    MemoryStream dest;
    TKV_blowfish bf;
    KeyFromText(bf);
    EXPECT_EQ(bf.EncryptCopy(source, dest, plain.size()), plain.size());
    EXPECT_EQ(source.reads, 3);
    ASSERT_EQ(dest.Data().size(), plain.size());

    TKV_blowfish oneCall;
    KeyFromText(oneCall);
    EXPECT_EQ(dest.Data(), Encrypt(oneCall, plain)); // chunks are whole blocks, so the CBC chain is unbroken

    MemoryStream back(dest.Data());
    MemoryStream restored;
    TKV_blowfish dec;
    KeyFromText(dec);
    EXPECT_EQ(dec.DecryptCopy(back, restored, plain.size()), plain.size());
    EXPECT_EQ(restored.Data(), plain);
}

// A length of 0 returns 0 without calling Read at all.
TEST(CipherCopy, ZeroLengthReadsNothing)
{
    MemoryStream source(PseudoRandom(10, 1));
    MemoryStream dest;
    TKV_blowfish bf;
    KeyFromText(bf);
    EXPECT_EQ(bf.EncryptCopy(source, dest, 0), 0u);
    EXPECT_EQ(source.reads, 0);
    EXPECT_TRUE(dest.Data().empty());
}

// If the source runs out before the requested length, the byte count actually copied is returned
// instead of an error.
TEST(CipherCopy, ShortSourceReturnsWhatWasRead)
{
    const auto plain = PseudoRandom(100, 3);
    MemoryStream source(plain);
    MemoryStream dest;
    TKV_blowfish bf;
    KeyFromText(bf);
    EXPECT_EQ(bf.EncryptCopy(source, dest, 50000), 100u);
    EXPECT_EQ(dest.Data().size(), 100u);
}

// A source capped at 1000 bytes per read must produce the same ciphertext as one that fills each
// request.
TEST(CipherCopy, ShortReadsDoNotChangeTheOutput)
{
    const auto plain = PseudoRandom(20000, 4);
    MemoryStream whole(plain);
    MemoryStream trickle(plain, 1000);
    MemoryStream a;
    MemoryStream b;
    TKV_blowfish x;
    TKV_blowfish y;
    KeyFromText(x);
    KeyFromText(y);
    x.EncryptCopy(whole, a, plain.size());
    y.EncryptCopy(trickle, b, plain.size());
    EXPECT_EQ(a.Data(), b.Data());
}

// A Write that reports 0 bytes is raised as EKV_cipher.
TEST(CipherCopy, RefusedWriteIsAnError)
{
    MemoryStream source(PseudoRandom(64, 5));
    MemoryStream dest;
    dest.failWrites = true;
    TKV_blowfish bf;
    KeyFromText(bf);
    EXPECT_THROW(bf.EncryptCopy(source, dest, 64), EKV_cipher);
}

// An unkeyed Blowfish raises EKV_blockcipher; an unkeyed RC4 copy is caught as EKV_cipher.
TEST(CipherCopy, UnkeyedCipherRaises)
{
    MemoryStream source(PseudoRandom(64, 5));
    MemoryStream dest;
    TKV_blowfish bf;
    EXPECT_THROW(bf.EncryptCopy(source, dest, 64), EKV_blockcipher);
    MemoryStream source2(PseudoRandom(64, 5));
    TKV_rc4 rc4;
    EXPECT_THROW(rc4.DecryptCopy(source2, dest, 64), EKV_cipher);
}

} // namespace
