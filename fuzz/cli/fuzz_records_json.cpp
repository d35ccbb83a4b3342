// Arbitrary bytes through kvf-cli's JSON reader and UTF-8 decoder, as `kvf-cli import` reads them.
// What import accepts, export must give back: the records of the export's JSON read in again are the
// same, and the export itself is strict JSON the reader takes.

#include "cli/Json.h"
#include "cli/RecordsJson.h"
#include "core/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Every string the reader hands out is valid UTF-8.
void CheckUtf8(const kvf::cli::JsonValue& value)
{
    if (value.kind == kvf::cli::JsonValue::Kind::String) {
        const std::string_view text = value.text;
        for (std::size_t pos = 0; pos < text.size();) {
            Check(kvf::core::NextUtf8(text, pos).has_value());
        }
    }
    for (const auto& item : value.items) {
        CheckUtf8(item);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        CheckUtf8(kvf::cli::ParseJson(input));
    } catch (const kvf::cli::JsonError&) {
    }
    kvf::vault::Records records;
    try {
        records = kvf::cli::RecordsFromJson(input);
    } catch (const std::exception&) {
        return 0; // refused with a message: nothing to round-trip
    }
    const auto exported = kvf::cli::RecordsToJson(records);
    Check(kvf::cli::RecordsFromJson(exported) == records);
    Check(kvf::cli::RecordsToJson(kvf::cli::RecordsFromJson(exported)) == exported);
    return 0;
}
