// Arbitrary bytes loaded as a vault, with and without a key. Whatever the bytes, the records that
// come out must survive a save and a load unchanged: that is what makes re-saving a damaged vault safe.

#include "vault/VaultFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace kvf::vault;

void CheckResaves(const ParseResult& parsed, std::string_view key)
{
    Lines lines = BuildPlainLines(parsed.records);
    EncryptLines(lines, key);
    Lines stored = SplitLines(JoinLines(lines));
    DecryptLines(stored, key);
    const ParseResult again = ParseLines(stored);
    if (!again.markerFound || again.records != parsed.records) {
        std::abort();
    }
}

// The parser splits each line in one pass; it must agree with ExtractField, the definition.
void CheckFieldsAgree(const Lines& read)
{
    const std::size_t n = std::min<std::size_t>(read.size(), 64);
    for (std::size_t i = 0; i < n; ++i) {
        const SecureString& line = read[i];
        const ParseResult parsed = ParseLines({std::string(kAccountsMarker), line});
        if (parsed.records.accounts.size() == 1) {
            const Account& a = parsed.records.accounts[0];
            if (a.type != ExtractField(line, kSeparator, 1) || a.username != ExtractField(line, kSeparator, 2) ||
                a.password != ExtractField(line, kSeparator, 3)) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First byte: key length; then the key; the rest is the file.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t keyLength = size ? std::min<std::size_t>(data[0], size - 1) : 0;
    const std::string_view key = size ? bytes.substr(1, keyLength) : std::string_view();
    const std::string_view file = size ? bytes.substr(1 + keyLength) : bytes;

    const Lines read = SplitLines(file);
    CheckFieldsAgree(read);
    const ParseResult plain = ParseLines(read); // the key prompt cancelled
    CheckResaves(plain, key);

    Lines decrypted = read;
    DecryptLines(decrypted, key);
    const ParseResult parsed = ParseLines(decrypted);
    if (!parsed.markerFound && parsed.records != Records{}) {
        std::abort();
    }
    CheckResaves(parsed, key);
    return 0;
}
