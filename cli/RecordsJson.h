#pragma once
// Vault records as JSON, the exchange format of kvf-cli export and import:
// {"accounts":[{"type","username","password"}],"bookmarks":[{"url","category"}],"notes":[{"text","date"}]}
// The sections and member names are those of the record-layout table.

#include "core/Secure.h"
#include "vault/VaultFile.h"

#include <stdexcept>
#include <string_view>

namespace kvf::cli {

class ImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 JSON of the records (Windows-1252) in their order, one line.
core::SecureString RecordsToJson(const vault::Records& records);

// Records (Windows-1252) from such JSON. Throws ImportError (or JsonError for malformed JSON) naming
// the record and field that is missing, of the wrong type, or holds text a vault cannot keep.
vault::Records RecordsFromJson(std::string_view json);

} // namespace kvf::cli
