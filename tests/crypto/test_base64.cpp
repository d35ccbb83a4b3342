#include "crypto/KVbase64.h"

#include "TestHex.h"

#include <gtest/gtest.h>

using namespace kvf::crypto;

namespace {

struct Case
{
    std::string_view plain;
    std::string_view encoded;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << "plain " << kvtest::Printable(c.plain) << " encoded " << kvtest::Printable(c.encoded);
}

class Base64Encoding : public ::testing::TestWithParam<Case>
{
};

TEST_P(Base64Encoding, EncodesAndDecodesBack)
{
    EXPECT_EQ(Base64EncodeText(GetParam().plain), GetParam().encoded);
    EXPECT_EQ(Base64DecodeText(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Standard, Base64Encoding,
                         ::testing::Values(Case{"", ""}, Case{"a", "YQ=="}, Case{"ab", "YWI="}, Case{"abc", "YWJj"},
                                           Case{"abcd", "YWJjZA=="}, Case{"\xFF\xFE\xFD", "//79"},
                                           Case{std::string_view("\0\0\0\0", 4), "AAAAAA=="},
                                           Case{"\xFB\xEF\xBE", "++++"}));

class Base64Lenient : public ::testing::TestWithParam<Case>
{
};

// `plain` is the decoder's result for `encoded`.
TEST_P(Base64Lenient, DecodesOddInputWithoutError)
{
    EXPECT_EQ(Base64DecodeText(GetParam().encoded), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(
    OddInput, Base64Lenient,
    ::testing::Values(Case{"", "Y"}, Case{"", "YW"}, Case{"", "YWJ"}, // fewer than four characters
                      Case{"abc", "YWJjZA"},                          // trailing characters ignored
                      Case{"aabc", "YQ==YWJj"},                       // a padded group does not end decoding
                      Case{"a", "YW=j"},                              // pad in third place: one byte
                      Case{"ab", "YWI=x"},
                      Case{"abcabI", "YWJjYW Jj"}, // a space keeps the previous group's value (that of J)
                      Case{"abcabI", "YWJjYW\nJj"},
                      // A foreign character in the first group takes the value 0.
                      Case{std::string_view("\x00\x16\xA2", 3), "!Bai"},
                      // Pads in the first two places enter the formula as 255.
                      Case{std::string_view("\xFF", 1), "===="}, Case{std::string_view("\x0F", 1), "A==="},
                      // A pad remembered from the previous group acts again under a foreign character.
                      Case{"aa", "YQ==YW*A"}));

TEST(Base64, RandomBytesRoundTripAtEveryLength)
{
    for (std::size_t n = 0; n < 200; ++n) {
        const auto bytes = kvtest::PseudoRandom(n, n);
        const std::string text(bytes.begin(), bytes.end());
        const std::string encoded = Base64EncodeText(text);
        ASSERT_EQ(encoded.size(), Base64EncodedSize(n));
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(Base64DecodeText(encoded), text) << n;
    }
}

TEST(Base64, TooSmallOutputBufferIsRefused)
{
    std::array<char, 3> small{};
    const std::array<std::uint8_t, 1> one{0x61};
    EXPECT_THROW(Base64EncodeBytes(one, small), std::length_error);
    std::array<std::uint8_t, 2> out{};
    EXPECT_THROW(Base64DecodeBytes("YWJj", out), std::length_error);
}

} // namespace
