#pragma once
// What a record field may hold: Windows-1252 text without the field separator "µ", without a line
// break (which would split the record's line and shift every record after it), without other control
// characters and without the five bytes Windows-1252 leaves undefined: a load takes those for damage.
// One check, one text, for the program's prompts, its Save and kvf-cli's import.

#include "vault/RecordLayout.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvf::vault {

// The first character of the UTF-8 text a field cannot hold (U+FFFD for text that is not UTF-8);
// nullopt when the field is storable.
std::optional<char32_t> FindUnstorable(std::string_view utf8);

// A control character (below 32) or a byte Windows-1252 leaves undefined (129, 141, 143, 144, 157).
constexpr bool IsControlOrUndefined(unsigned char byte)
{
    return byte < 32 || byte == 129 || byte == 141 || byte == 143 || byte == 144 || byte == 157;
}

// The same rule for a field already in Windows-1252.
std::optional<char32_t> FindUnstorableCp1252(std::string_view cp1252);

// UTF-8 text saying why the character cannot be stored, e.g.
// The character "€" ... / A line break (U+000A) cannot be stored in a vault: it would split the record's line.
std::string UnstorableText(char32_t character);

// Where and why, for a record field: account 2, field "password": A line break (U+000A) cannot ...
std::string FieldFaultText(const SectionLayout& layout, std::size_t index, std::size_t field, char32_t character);

} // namespace kvf::vault
