// Arbitrary bytes loaded as a vault, with and without a key. Whatever the bytes, the records that
// come out must survive a save and a load unchanged: that is what makes re-saving a damaged vault safe.

#include "vault/VaultFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // First byte: key length; then the key; the rest is the file.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t keyLength = size ? std::min<std::size_t>(data[0], size - 1) : 0;
    const std::string_view key = size ? bytes.substr(1, keyLength) : std::string_view();
    const std::string_view file = size ? bytes.substr(1 + keyLength) : bytes;

    const Lines read = SplitLines(file);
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
