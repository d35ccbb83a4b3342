/*
 * Checks that PasswordAlphabet is a set of distinct printable characters that the vault field rule
 * stores as they are, that GeneratePassword returns exactly the asked length drawn only from that
 * alphabet, with an upper-case letter, lower-case letter, digit and punctuation mark once the
 * length is four or more, and that repeated calls reach every character and produce distinct
 * passwords. Lengths of zero or past kMaxGeneratedPasswordLength throw std::invalid_argument.
 */
#include "core/PasswordGenerator.h"
#include "vault/FieldRule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using kvf::core::GeneratePassword;
using kvf::core::PasswordAlphabet;

TEST(PasswordGeneratorTest, AlphabetIsStorableAndTypedAsItself)
{
    const std::string alphabet(PasswordAlphabet());
    // In the C locale std::isgraph accepts 94 characters; the loop below requires each one to be
    // graphic and the checks after it exclude '|', so 93 distinct characters means the alphabet is
    // exactly those 94 without '|'.
    EXPECT_EQ(alphabet.size(), 93u);
    EXPECT_FALSE(kvf::vault::FindUnstorable(alphabet)) << "the field rule refuses a character";
    for (const char c : alphabet) {
        EXPECT_TRUE(std::isgraph(static_cast<unsigned char>(c))) << int(c);
    }
    // "|" is Enter for Send; the space is trimmed away by many sites.
    EXPECT_EQ(alphabet.find('|'), std::string::npos);
    EXPECT_EQ(alphabet.find(' '), std::string::npos);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), alphabet.size()) << "a character twice";
}

TEST(PasswordGeneratorTest, GivesTheAskedLengthFromTheAlphabetWithEveryClass)
{
    const std::string_view alphabet = PasswordAlphabet();
    // Below four the class check is skipped, because a 1- or 3-character password cannot hold all
    // four classes; 4 is the smallest length that can, and 50 runs per length let a missing class
    // show.
    for (const std::size_t length : {1u, 3u, 4u, 20u, 4096u}) {
        for (int run = 0; run < 50; ++run) {
            const auto password = GeneratePassword(length);
            ASSERT_EQ(password.size(), length);
            ASSERT_EQ(password.find_first_not_of(alphabet), std::string::npos) << password;
            ASSERT_FALSE(kvf::vault::FindUnstorable(password));
            if (length >= 4) {
                // Takes a <cctype> classifier; each char is cast to unsigned char first, since
                // passing a negative char value to these functions is undefined.
                const auto has = [&password](int (*is)(int)) {
                    for (const char c : password) {
                        if (is(static_cast<unsigned char>(c))) {
                            return true;
                        }
                    }
                    return false;
                };
                EXPECT_TRUE(has(std::isupper) && has(std::islower) && has(std::isdigit) && has(std::ispunct))
                    << password;
            }
        }
    }
}

TEST(PasswordGeneratorTest, UsesTheWholeAlphabetAndNeverRepeatsItself)
{
    std::set<char> seen;
    std::set<std::string> passwords;
    // 20 passwords of 4096 characters give 81920 draws, so a character of the 93 that never
    // appears points to the generator leaving it out; 20 short passwords must all differ.
    for (int run = 0; run < 20; ++run) {
        const auto password = GeneratePassword(4096);
        seen.insert(password.begin(), password.end());
        passwords.insert(std::string(GeneratePassword(20)));
    }
    EXPECT_EQ(seen.size(), PasswordAlphabet().size());
    EXPECT_EQ(passwords.size(), 20u);
}

TEST(PasswordGeneratorTest, RefusesLengthsOutOfRange)
{
    // Zero and one past the maximum are the first values outside the accepted range on either
    // side.
    EXPECT_THROW(GeneratePassword(0), std::invalid_argument);
    EXPECT_THROW(GeneratePassword(kvf::core::kMaxGeneratedPasswordLength + 1), std::invalid_argument);
}

} // namespace
