#pragma once
// Random passwords for new accounts, from the system's random source (getrandom(2)).

#include "core/Secure.h"

#include <cstddef>
#include <string_view>

namespace kvf::core {

// The length the program's Generate button gives.
inline constexpr std::size_t kGeneratedPasswordLength = 20;
// The longest password GeneratePassword makes.
inline constexpr std::size_t kMaxGeneratedPasswordLength = 4096;

// Printable ASCII without the space (lost at the ends of many fields) and "|" (Send types it as Enter):
// letters, digits and punctuation, all storable in a vault and typed as themselves by Send.
std::string_view PasswordAlphabet();

// A password of length characters, each drawn uniformly from PasswordAlphabet(); from 4 characters on it
// holds at least one upper-case letter, one lower-case letter, one digit and one punctuation character
// (drawn again until it does). Throws std::invalid_argument for a length of 0 or above
// kMaxGeneratedPasswordLength, std::system_error when the random source fails.
SecureString GeneratePassword(std::size_t length);

} // namespace kvf::core
