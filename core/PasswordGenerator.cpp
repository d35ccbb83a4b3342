/*
 * Makes passwords by mapping getrandom bytes onto a fixed 93-character alphabet with rejection
 * sampling. Draw builds one candidate and HasEveryClass checks it. GeneratePassword checks the
 * length first, then draws again until all four character classes appear, where the length allows.
 */
#include "core/PasswordGenerator.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/random.h>

namespace kvf::core {
namespace {

constexpr std::size_t kClasses = 4;

constexpr auto MakeAlphabet()
{
    // 93 is the 94 characters from '!' to '~' less '|'; the static_assert below checks that the
    // last slot was filled.
    std::array<char, 93> alphabet{};
    std::size_t next = 0;
    for (char c = '!'; c <= '~'; ++c) {
        if (c != '|') {
            alphabet[next++] = c;
        }
    }
    return alphabet;
}

constexpr auto kAlphabet = MakeAlphabet();
static_assert(kAlphabet.back() == '~', "the alphabet is all of printable ASCII but the space and \"|\"");

void FillRandom(SecureBytes& bytes)
{
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked, so the loop goes on from the count already
        // filled and retries after EINTR.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "The system's random source failed");
        }
        filled += static_cast<std::size_t>(got);
    }
}

std::size_t ClassOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Class 3 takes everything that is not a letter or digit, which in this alphabet is the
    // punctuation.
    return std::isupper(byte) ? 0 : std::islower(byte) ? 1 : std::isdigit(byte) ? 2 : 3;
}

bool HasEveryClass(const SecureString& password)
{
    std::array<bool, kClasses> seen{};
    for (const char c : password) {
        seen[ClassOf(c)] = true;
    }
    return seen[0] && seen[1] && seen[2] && seen[3];
}

// One attempt: each character from one random byte, bytes at or above the largest multiple of the
// alphabet's size thrown away so that every character is equally likely.
SecureString Draw(std::size_t length)
{
    // 256 - 256 % 93 = 256 - 70 = 186, so bytes 0..185 are kept and each alphabet character has
    // exactly two bytes mapping to it.
    constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
    SecureString password;
    password.reserve(length);
    // The 16 spare bytes make up for rejected ones, about 70 in 256, so one fill usually suffices.
    // Bytes left over once length is reached are discarded, and each round refills the whole
    // buffer.
    SecureBytes bytes(length + 16);
    while (password.size() < length) {
        FillRandom(bytes);
        for (const std::uint8_t byte : bytes) {
            if (byte < kLimit && password.size() < length) {
                password.push_back(kAlphabet[byte % kAlphabet.size()]);
            }
        }
    }
    return password;
}

} // namespace

std::string_view PasswordAlphabet()
{
    return {kAlphabet.data(), kAlphabet.size()};
}

SecureString GeneratePassword(std::size_t length)
{
    if (length == 0 || length > kMaxGeneratedPasswordLength) {
        throw std::invalid_argument("A generated password has 1 to 4096 characters");
    }
    SecureString password = Draw(length);
    // Lengths below 4 skip the class check, since they cannot hold all four classes.
    while (length >= kClasses && !HasEveryClass(password)) {
        password = Draw(length);
    }
    return password;
}

} // namespace kvf::core
