#pragma once
// Windows-1252, the single-byte code page of vault files and key texts, at the boundary to UTF-8.

#include "core/Secure.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvf::core {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined map to the C1
// controls of the same value, so any byte string survives a round trip.
void AppendCp1252AsUtf8(SecureString& out, std::string_view bytes);
SecureString Cp1252ToUtf8Secure(std::string_view bytes);
// For texts that are no secret (captions, file names).
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252 into out (replaced); false when the text holds a character Windows-1252
// cannot hold (or is not valid UTF-8): firstBad then receives that character (U+FFFD for broken
// UTF-8) and out is left empty.
bool Utf8ToCp1252(std::string_view utf8, SecureString& out, char32_t* firstBad = nullptr);

// A key text that has no Windows-1252 form: the first character the code page lacks (U+FFFD when the
// text is not UTF-8).
class KeyCharacterError : public std::runtime_error
{
public:
    explicit KeyCharacterError(char32_t character);
    char32_t Character() const noexcept { return m_character; }

private:
    char32_t m_character;
};

// A typed key (UTF-8) as the Windows-1252 bytes every key is derived from: the vault's, the
// container's and kvf-cli's. Throws KeyCharacterError.
SecureString KeyToCp1252(std::string_view utf8);

} // namespace kvf::core
