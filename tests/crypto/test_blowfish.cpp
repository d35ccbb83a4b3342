/*
 * Checks TKV_blowfish against published ECB vectors for 64-bit keys and for keys of 1 to 24 bytes,
 * and checks its class constants both statically and through the TKV_cipher base. Further tests
 * cover the all-ones pattern held by new and wiped objects, the EKV_blockcipher thrown by every
 * block or chain call before keying, which key sizes InitKey accepts, and that a refused size
 * leaves the object wiped. The last tests show that a short key repeats over the schedule, that
 * the default chain block equals the encryption of a zero block, and that a chain block given to
 * InitKey is kept as it is.
 */
#include "crypto/KVblowfish.h"
#include "crypto/KVconst.h"
#include "crypto/KVsha512.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>

using kvtest::FromHex;
using kvtest::ToHex;

using namespace kvf::crypto;

namespace {

// Each field is 16 upper-case hex digits, so 8 bytes, written in the same case that ToHex
// produces, so the strings compare directly.
struct EcbVector
{
    const char* key;
    const char* plain;
    const char* cipher;
};

// Found by argument-dependent lookup, so failure messages and parameter listings show the hex
// strings instead of raw struct bytes.
void PrintTo(const EcbVector& v, std::ostream* os)
{
    *os << "key " << v.key << " plain " << v.plain << " cipher " << v.cipher;
}

// Eric Young's Blowfish ECB set (64-bit keys).
constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

class BlowfishEcb : public ::testing::TestWithParam<EcbVector>
{
};

// The block is both source and destination, so the test also shows that in-place encryption and
// decryption work.
TEST_P(BlowfishEcb, EncryptsAndDecryptsPublishedBlock)
{
    const EcbVector& v = GetParam();
    const auto key = FromHex(v.key);
    const auto plain = FromHex(v.plain);
    TKV_blowfish bf;
    // 64 is the key size in bits, matching the 8 bytes decoded from the hex key.
    bf.InitKey(key, 64);
    TKV_block64 block{};
    std::copy(plain.begin(), plain.end(), block.begin());
    bf.EncryptBlock(block, block);
    EXPECT_EQ(ToHex(block), v.cipher);
    bf.DecryptBlock(block, block);
    EXPECT_EQ(ToHex(block), v.plain);
}

// Named by key and plaintext; the set lists one pair twice, so a repeat gets a number.
std::string EcbVectorName(const ::testing::TestParamInfo<EcbVector>& info)
{
    const EcbVector& v = info.param;
    std::string name = std::string("key_") + v.key + "_plain_" + v.plain;
    int repeats = 0;
    // Only earlier entries are counted, so the first occurrence keeps the plain name; the pair at
    // index 0 reappears at index 6, and that second one gets "_repeat1".
    for (std::size_t i = 0; i < info.index; ++i) {
        if (std::string_view(kEcbVectors[i].key) == v.key && std::string_view(kEcbVectors[i].plain) == v.plain) {
            ++repeats;
        }
    }
    if (repeats > 0) {
        name += "_repeat" + std::to_string(repeats);
    }
    return name;
}

// Test parameter names must be unique, which is why EcbVectorName adds the repeat suffix.
INSTANTIATE_TEST_SUITE_P(EricYoungSet, BlowfishEcb, ::testing::ValuesIn(kEcbVectors), EcbVectorName);

// Variable key length: the first n bytes of one key, always the same plaintext.
constexpr const char* kVariableKeyCiphers[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05", "B39E44481BDB1E6E",
    "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82", "15750E7A4F4EC577", "122BA70B3AB64AE0",
    "3A833C9AFFC537F6", "9409DA87A90F6BF2", "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F",
    "93142887EE3BE15C", "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

class BlowfishVariableKey : public ::testing::TestWithParam<std::size_t>
{
};

TEST_P(BlowfishVariableKey, KeyOfNBytesGivesPublishedCipher)
{
    const std::size_t n = GetParam();
    const auto fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    // Takes the first n bytes of the 24-byte key; for n = 3 that is F0 E1 D2, keyed as 24 bits.
    const std::vector<std::uint8_t> key(fullKey.begin(), fullKey.begin() + static_cast<std::ptrdiff_t>(n));
    TKV_blowfish bf;
    bf.InitKey(key, static_cast<std::uint32_t>(8 * n));
    TKV_block64 block{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    bf.EncryptBlock(block, block);
    // Ciphers are listed by key length, so a key of n bytes reads entry n - 1.
    EXPECT_EQ(ToHex(block), kVariableKeyCiphers[n - 1]);
}

// The end of Range is exclusive, so n runs from 1 to 24, one value for each of the 24 listed
// ciphers.
INSTANTIATE_TEST_SUITE_P(EricYoungSetKey, BlowfishVariableKey, ::testing::Range<std::size_t>(1, 25));

TEST(Blowfish, ClassValuesAreReadableWithoutAnObject)
{
    // static_assert shows these are compile-time class members; the base classes report -1 or an
    // empty name where they define no value.
    static_assert(TKV_blowfish::Id == 5);
    static_assert(TKV_blowfish::MaxKeySize == 448);
    static_assert(TKV_blowfish::BlockSize == 64);
    static_assert(TKV_blowfish::Algorithm == "Blowfish");
    static_assert(TKV_blockcipher64::BlockSize == 64 && TKV_blockcipher::BlockSize == -1);
    static_assert(TKV_cipher::Id == -1 && TKV_cipher::MaxKeySize == -1 && TKV_cipher::Algorithm.empty());

    TKV_blowfish bf;
    const TKV_cipher& asCipher = bf;
    // Info() gives the same values at run time through a base reference, without naming the
    // derived class.
    EXPECT_EQ(asCipher.Info().Id, 5);
    EXPECT_EQ(asCipher.Info().Algorithm, "Blowfish");
    EXPECT_EQ(asCipher.Info().MaxKeySize, 448);
    EXPECT_EQ(asCipher.Info().BlockSize, 64);
    EXPECT_EQ(bf.CipherMode, cmCBC);
    EXPECT_FALSE(bf.Initialized());
    // CheckVectors is called on the class; the base version reports false.
    EXPECT_TRUE(TKV_blowfish::CheckVectors());
    EXPECT_FALSE(TKV_cipher::CheckVectors());
}

// Abbreviated template: takes whatever SBox() or PArray() return and needs only begin() and end()
// over 32-bit words.
bool AllOnes(auto words)
{
    return std::all_of(words.begin(), words.end(), [](std::uint32_t w) { return w == 0xFFFFFFFFu; });
}

TEST(Blowfish, NewAndWipedObjectsHoldTheWipePatternAndRefuseWork)
{
    TKV_blowfish bf;
    // A new object already holds the all-ones pattern that Wipe leaves, so unkeyed and wiped
    // objects look alike.
    EXPECT_TRUE(AllOnes(bf.SBox()));
    EXPECT_TRUE(AllOnes(bf.PArray()));

    bf.InitKeyFromText("secret", TKV_sha512::Class());
    EXPECT_FALSE(AllOnes(bf.SBox()));
    bf.Wipe();
    EXPECT_FALSE(bf.Initialized());
    EXPECT_TRUE(AllOnes(bf.SBox()));
    EXPECT_TRUE(AllOnes(bf.PArray()));

    TKV_block64 block{};
    // The exact message is checked once; the calls that follow check only the exception class.
    try {
        bf.EncryptBlock(block, block);
        FAIL() << "no exception";
    } catch (const EKV_blockcipher& e) {
        EXPECT_STREQ(e.what(), KV_msgCipherNotInitialized);
    }
    EXPECT_THROW(bf.DecryptBlock(block, block), EKV_blockcipher);
    EXPECT_THROW(bf.ResetChain(), EKV_blockcipher);
    EXPECT_THROW(bf.GetChainBlock(block), EKV_blockcipher);
    EXPECT_THROW(bf.SetChainBlock(block), EKV_blockcipher);
}

struct KeySizeCase
{
    std::uint32_t bits;
    bool accepted;
};

void PrintTo(const KeySizeCase& c, std::ostream* os)
{
    *os << c.bits << " bits " << (c.accepted ? "accepted" : "refused");
}

class BlowfishKeySize : public ::testing::TestWithParam<KeySizeCase>
{
};

TEST_P(BlowfishKeySize, AcceptsOnlyWholeBytesUpTo448AndMultiplesOfFour)
{
    const KeySizeCase c = GetParam();
    // 256 bytes cover any accepted size up to 448 bits (56 bytes), so a refusal comes from the bit
    // count and not from a short key.
    const std::vector<std::uint8_t> key(256, 0x5A);
    TKV_blowfish bf;
    bf.InitKey(key, 64); // a keyed object must come out of a refused size wiped
    if (c.accepted) {
        EXPECT_NO_THROW(bf.InitKey(key, c.bits));
        EXPECT_TRUE(bf.Initialized());
        return;
    }
    try {
        bf.InitKey(key, c.bits);
        FAIL() << "size " << c.bits << " accepted";
    } catch (const EKV_blockcipher&) {
        FAIL() << "wrong exception class";
    } catch (const EKV_cipher& e) {
        EXPECT_STREQ(e.what(), KV_msgInvalidKeySize);
    }
    EXPECT_FALSE(bf.Initialized());
    // The first P-array word is back to the all-ones pattern, showing that the 64-bit schedule set
    // above was wiped.
    EXPECT_EQ(bf.PArray()[0], 0xFFFFFFFFu);
}

// Refused cases are 0, 4 and 6 below the smallest accepted size, 452 and 456 just past 448, and
// 0xFFFFFFF8 at the top of the 32-bit range; accepted ones are 8, 12, 64 and 448.
INSTANTIATE_TEST_SUITE_P(Sizes, BlowfishKeySize,
                         ::testing::Values(KeySizeCase{0, false}, KeySizeCase{4, false}, KeySizeCase{6, false},
                                           KeySizeCase{452, false}, KeySizeCase{456, false},
                                           KeySizeCase{0xFFFFFFF8u, false}, KeySizeCase{8, true}, KeySizeCase{12, true},
                                           KeySizeCase{64, true}, KeySizeCase{448, true}));

TEST(Blowfish, KeyShorterThanItsStatedSizeIsRefused)
{
    // Seven bytes while 64 bits ask for eight.
    const std::vector<std::uint8_t> key(7, 1);
    TKV_blowfish bf;
    EXPECT_THROW(bf.InitKey(key, 64), EKV_cipher);
    EXPECT_FALSE(bf.Initialized());
}

TEST(Blowfish, ShortKeyIsUsedCyclically)
{
    // A 64-bit key and the same key repeated seven times as 448 bits give identical schedules.
    const auto key8 = FromHex("0123456789ABCDEF");
    // 7 copies of 8 bytes make 56 bytes, the 448-bit maximum.
    std::vector<std::uint8_t> key56;
    for (int i = 0; i < 7; ++i) {
        key56.insert(key56.end(), key8.begin(), key8.end());
    }
    TKV_blowfish a;
    TKV_blowfish b;
    a.InitKey(key8, 64);
    b.InitKey(key56, 448);
    EXPECT_TRUE(std::ranges::equal(a.SBox(), b.SBox()));
    EXPECT_TRUE(std::ranges::equal(a.PArray(), b.PArray()));
    TKV_block64 ca{};
    TKV_block64 cb{};
    // The default chain blocks must match too, since they come from the identical schedules.
    a.GetChainBlock(ca);
    b.GetChainBlock(cb);
    EXPECT_EQ(ca, cb);
}

TEST(Blowfish, DefaultChainBlockIsEncryptionOfZeroBlock)
{
    // 1, 8, 13 and 56 bytes cover the smallest key, one block's length, an uneven length and the
    // maximum.
    for (std::size_t bytes : {1u, 8u, 13u, 56u}) {
        const auto key = kvtest::PseudoRandom(bytes, bytes);
        TKV_blowfish bf;
        bf.InitKey(key, static_cast<std::uint32_t>(8 * bytes));
        TKV_block64 zero{};
        TKV_block64 expected{};
        // The zero block is encrypted before the chain block is read, so equality also shows that
        // EncryptBlock leaves the chain block unchanged.
        bf.EncryptBlock(zero, expected);
        TKV_block64 chain{};
        bf.GetChainBlock(chain);
        EXPECT_EQ(chain, expected) << bytes;
        // Round trip on the same key while we are here.
        TKV_block64 x{1, 2, 3, 4, 5, 6, 7, 8};
        TKV_block64 y{};
        bf.EncryptBlock(x, y);
        EXPECT_NE(x, y);
        bf.DecryptBlock(y, y);
        EXPECT_EQ(x, y) << bytes;
    }
}

TEST(Blowfish, GivenChainBlockIsKept)
{
    const TKV_block64 iv{0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
    TKV_blowfish bf;
    // The third argument points to 8 bytes that become the chain block instead of the one derived
    // from the key.
    bf.InitKey(FromHex("0123456789ABCDEF"), 64, iv.data());
    TKV_block64 chain{};
    bf.GetChainBlock(chain);
    EXPECT_EQ(chain, iv);
}

} // namespace
