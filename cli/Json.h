#pragma once
// The small part of JSON kvf-cli needs: writing strings, and reading a document into a tree.

#include "core/Secure.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvf::cli {

// A quoted JSON string for UTF-8 text (control characters escaped).
std::string JsonQuote(std::string_view utf8);
// The same appended to a wiping string, for record texts.
void AppendJsonQuoted(core::SecureString& out, std::string_view utf8);

class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct JsonValue
{
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    core::SecureString text;        // String: the decoded UTF-8; Number: the literal
    std::vector<JsonValue> items;   // Array: the elements; Object: the member values
    std::vector<std::string> names; // Object: the member names, in document order, one per item

    // nullptr when this is no object or has no such member.
    const JsonValue* Find(std::string_view name) const;
};

std::string_view KindName(JsonValue::Kind kind);

// Strict RFC 8259 (a leading UTF-8 byte-order mark is skipped): one value, valid UTF-8, no trailing text, no duplicate
// member names. Throws JsonError naming the line and column of the fault.
JsonValue ParseJson(std::string_view document);

} // namespace kvf::cli
