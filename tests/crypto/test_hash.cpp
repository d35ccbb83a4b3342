/*
 * Tests the SHA-512 and MD5 classes against known digests and checks the behaviour they share.
 * Digest runs one full Start, AbsorbText, Finish cycle and compares uppercase hex. A typed suite
 * runs the same behaviour tests on both types: split absorption, the Start/Finish state rules,
 * resetting by Start, and the class descriptor. The remaining tests cover compile-time constants
 * and an undersized output buffer.
 */
#include "crypto/KVconst.h"
#include "crypto/KVmd5.h"
#include "crypto/KVsha512.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <string>

using kvtest::Bytes;
using kvtest::ToHex;

using namespace kvf::crypto;

namespace {

// HashSize is in bits, so dividing by 8 gives the output length in bytes: 512→64 and 128→16.
template <typename Hash> std::string Digest(std::string_view message)
{
    Hash hash;
    std::array<std::uint8_t, Hash::HashSize / 8> out{};
    hash.Start();
    hash.AbsorbText(message);
    hash.Finish(out);
    return ToHex(out);
}

struct Vector
{
    std::string message;
    const char* digest;
};

// Prints only the message, through kvtest::Printable.
void PrintTo(const Vector& v, std::ostream* os)
{
    *os << "message " << kvtest::Printable(v.message);
}

class Sha512Vectors : public ::testing::TestWithParam<Vector>
{
};

TEST_P(Sha512Vectors, MatchesPublishedDigest)
{
    EXPECT_EQ(Digest<TKV_sha512>(GetParam().message), GetParam().digest);
}

// Includes the empty message and a one-million-byte message of 'a'.
INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha512Vectors,
    ::testing::Values(
        Vector{"abc", "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD"
                      "454D4423643CE80E2A9AC94FA54CA49F"},
        Vector{"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmn"
               "opqrstnopqrstu",
               "8E959B75DAE313DA8CF4F72814FC143F8F7779C6EB9F7FA17299AEADB6889018501D289E4900F7E4331B99DEC4B5433A"
               "C7D329EEB6DD26545E96E55B874BE909"},
        Vector{"", "CF83E1357EEFB8BDF1542850D66D8007D620E4050B5715DC83F4A921D36CE9CE47D0D13C5D85F2B0FF8318D2877EEC2F"
                   "63B931BD47417A81A538327AF927DA3E"},
        Vector{std::string(1000000, 'a'), "E718483D0CE769644E2E42C7BC15B4638E1F98B13B2044285632A803AFA973EBDE0FF2448"
                                          "77EA60A4CB0432CE577C31BEB009C5C2C49AA2E4EADB217AD8CC09B"}));

class Md5Vectors : public ::testing::TestWithParam<Vector>
{
};

TEST_P(Md5Vectors, MatchesPublishedDigest)
{
    EXPECT_EQ(Digest<TKV_md5>(GetParam().message), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Vectors,
    ::testing::Values(Vector{"", "D41D8CD98F00B204E9800998ECF8427E"}, Vector{"a", "0CC175B9C0F1B6A831C399E269772661"},
                      Vector{"abc", "900150983CD24FB0D6963F7D28E17F72"},
                      Vector{"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
                      Vector{"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
                      Vector{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                             "D174AB98D277D9F5A5611C2C9F419D9F"},
                      Vector{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                             "57EDF4A22BE3C955AC49DA2E2107B67A"}));

template <typename Hash> class HashBehaviour : public ::testing::Test
{
};

using HashTypes = ::testing::Types<TKV_sha512, TKV_md5>;
TYPED_TEST_SUITE(HashBehaviour, HashTypes);

// SHA-512 processes 128-byte blocks and MD5 processes 64-byte blocks. For example, 63+1 ends
// exactly at 64, 127+2 straddles 128, and 128+0 includes an empty absorb.
TYPED_TEST(HashBehaviour, PiecesGiveTheSameDigestAsOneCall)
{
    const auto message = kvtest::PseudoRandom(1000, 17);
    std::array<std::uint8_t, TypeParam::HashSize / 8> whole{};
    TypeParam h;
    h.Start();
    h.Absorb(message);
    h.Finish(whole);
    // Splits that cross, meet and straddle block boundaries of both algorithms.
    const std::vector<std::vector<std::size_t>> splits = {
        {1, 999}, {63, 1, 936}, {64, 64, 872}, {127, 2, 871}, {128, 0, 872}, {500, 500}, {3, 5, 7, 200, 785}};
    for (const auto& split : splits) {
        TypeParam p;
        p.Start();
        std::size_t pos = 0;
        for (std::size_t len : split) {
            p.Absorb(std::span(message).subspan(pos, len));
            pos += len;
        }
        std::array<std::uint8_t, TypeParam::HashSize / 8> got{};
        p.Finish(got);
        EXPECT_EQ(got, whole) << split.size();
    }
}

// No input is accepted before Start. Finish ends the cycle, so a second Finish or a later Absorb
// throws, and Wipe after Start also returns the object to the uninitialised state.
TYPED_TEST(HashBehaviour, UseOutsideStartFinishRaises)
{
    TypeParam h;
    std::array<std::uint8_t, TypeParam::HashSize / 8> out{};
    EXPECT_FALSE(h.Initialized());
    EXPECT_THROW(h.AbsorbText("x"), EKV_hash);
    h.Start();
    h.AbsorbText("abc");
    h.Finish(out);
    EXPECT_FALSE(h.Initialized());
    try {
        h.Finish(out);
        FAIL() << "second Finish accepted";
    } catch (const EKV_hash& e) {
        EXPECT_STREQ(e.what(), KV_msgHashNotInitialized);
    }
    EXPECT_THROW(h.Absorb(Bytes("x")), EKV_hash);
    h.Start();
    h.Wipe();
    EXPECT_THROW(h.Finish(out), EKV_hash);
}

// A second Start discards the earlier input, so the result equals a clean digest of "abc".
TYPED_TEST(HashBehaviour, StartDiscardsWhatWasAbsorbed)
{
    TypeParam h;
    std::array<std::uint8_t, TypeParam::HashSize / 8> out{};
    h.Start();
    h.AbsorbText("something else entirely");
    h.Start();
    h.AbsorbText("abc");
    h.Finish(out);
    EXPECT_EQ(ToHex(out), Digest<TypeParam>("abc"));
}

// Class() returns a static descriptor mirroring the type's constants. Create returns an object
// that has not been started and whose HashClass is that very descriptor.
TYPED_TEST(HashBehaviour, ClassDescriptorMatchesTheClass)
{
    const TKV_hashclass& cls = TypeParam::Class();
    EXPECT_EQ(cls.Id, TypeParam::Id);
    EXPECT_EQ(cls.Algorithm, TypeParam::Algorithm);
    EXPECT_EQ(cls.HashSize, TypeParam::HashSize);
    EXPECT_TRUE(cls.CheckVectors());
    const auto made = cls.Create();
    EXPECT_EQ(&made->HashClass(), &cls);
    EXPECT_FALSE(made->Initialized());
}

// The static_asserts show these values are compile-time constants. The base TKV_hash reports -1
// for its size and id, an empty name, and CheckVectors false.
TEST(HashClasses, ValuesAreReadableWithoutAnObject)
{
    static_assert(TKV_sha512::HashSize == 512 && TKV_sha512::Id == 30 && TKV_sha512::Algorithm == "SHA512");
    static_assert(TKV_md5::HashSize == 128 && TKV_md5::Id == 16 && TKV_md5::Algorithm == "MD5");
    static_assert(TKV_hash::HashSize == -1 && TKV_hash::Id == -1 && TKV_hash::Algorithm.empty());
    EXPECT_FALSE(TKV_hash::CheckVectors());
}

// SHA-512 needs 64 bytes, so a 63-byte buffer makes Finish throw.
TEST(HashClasses, TooSmallDigestBufferIsRefused)
{
    TKV_sha512 h;
    h.Start();
    std::array<std::uint8_t, 63> out{};
    EXPECT_THROW(h.Finish(out), EKV_hash);
}

} // namespace
