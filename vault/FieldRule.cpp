/*
 * Decides whether a field's text can be stored and words the reason when it cannot. FindUnstorable
 * converts UTF-8 to Windows-1252 in a secure string and reports the converter's bad character.
 * Otherwise it hands the bytes to FindUnstorableCp1252, which returns the first separator, control
 * or undefined byte. UnstorableText turns that character into a message. FieldFaultText puts the
 * record and field in front of it.
 */
#include "vault/FieldRule.h"

#include "core/Cp1252.h"
#include "core/Utf8.h"

#include <string>

namespace kvf::vault {

std::optional<char32_t> FindUnstorable(std::string_view utf8)
{
    char32_t bad = 0;
    core::SecureString bytes;
    if (!core::Utf8ToCp1252(utf8, bytes, &bad)) {
        return bad;
    }
    return FindUnstorableCp1252(bytes);
}

std::optional<char32_t> FindUnstorableCp1252(std::string_view cp1252)
{
    for (char ch : cp1252) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0xB5 || IsControlOrUndefined(b)) {
            // The byte value is returned as the code point, e.g. 129 gives U+0081, which
            // UnstorableText then calls undefined.
            return char32_t{b};
        }
    }
    return std::nullopt;
}

std::string UnstorableText(char32_t character)
{
    const std::string code = core::CodePointText(character);
    // CR and LF are below 32, so they are checked before the control-character case to get their
    // own text.
    if (character == '\r' || character == '\n') {
        return std::string("A line break (") + code +
               ") cannot be stored in a vault: it would split the record's line in the vault file.";
    }
    if (character == 0xFFFD) {
        return "Text that is not valid UTF-8 cannot be stored in a vault.";
    }
    if (character < 32) {
        return std::string("A control character (") + code +
               ") cannot be stored in a vault: a vault line holding one is taken for damage when it is loaded.";
    }
    // The bound keeps the cast from truncating: U+2081 would otherwise become 129 and be called
    // undefined.
    if (character <= 0xFF && IsControlOrUndefined(static_cast<unsigned char>(character))) {
        return std::string("The character ") + code +
               " cannot be stored in a vault: Windows-1252 leaves it undefined, and a vault line holding it is "
               "taken for damage when it is loaded.";
    }
    // 0xB5 passes IsControlOrUndefined, so it is reached here.
    if (character == 0xB5) {
        return "The character " + core::QuotedCharacter(character) +
               " cannot be stored in a vault: it separates the fields of a record in the vault file.";
    }
    return "The character " + core::QuotedCharacter(character) +
           " cannot be stored in a vault: a vault holds only Windows-1252 text.";
}

std::string FieldFaultText(const SectionLayout& layout, std::size_t index, std::size_t field, char32_t character)
{
    // The index is shown from 1: index 1 of the accounts reads "account 2".
    return std::string(layout.recordName) + " " + std::to_string(index + 1) + ", field \"" +
           std::string(layout.fields[field].name) + "\": " + UnstorableText(character);
}

} // namespace kvf::vault
