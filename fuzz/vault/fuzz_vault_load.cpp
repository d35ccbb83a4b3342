// Arbitrary bytes loaded as a vault, with and without a key. Every line inside a section comes out as a
// record, whatever its shape, and the records that come out must survive a save and a load unchanged:
// that is what makes re-saving a damaged vault safe.
// Deriving a key costs far more than parsing a file, so the keys are derived once per process and the
// first byte of the input picks one; the parser gets the time.

#include "vault/VaultFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace kvf::vault;

// The fixtures' key (Windows-1252), the empty key and two others.
constexpr std::array<std::string_view, 4> kKeys = {"Schl\xFC"
                                                   "ssel\x80",
                                                   "", "k", "a longer key text, 42"};

VaultCipher& CipherFor(std::size_t index)
{
    static std::array<std::unique_ptr<VaultCipher>, kKeys.size()> ciphers;
    auto& cipher = ciphers[index % kKeys.size()];
    if (!cipher) {
        cipher = std::make_unique<VaultCipher>(kKeys[index % kKeys.size()]);
    }
    return *cipher;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Re-saved, the records read back the same; the only lines still reported are the records whose fields
// hold a sign of damage (a control character or an undefined byte), which Save itself refuses.
void CheckResaves(const ParseResult& parsed, VaultCipher& cipher)
{
    Lines lines = BuildPlainLines(parsed.records);
    std::size_t signs = 0;
    for (const auto& line : lines) {
        signs += HasDamageSign(line) ? 1 : 0;
    }
    cipher.EncryptLines(lines);
    const std::string stored = JoinLines(lines);
    const ParseResult again = ParseFileBytes(stored, &cipher);
    Check(again.markerFound && !again.damage.markersOutOfOrder && again.damage.damagedLines == signs &&
          again.damage.leftOutLines == 0 && again.records == parsed.records);
}

// The parser splits each line in one pass; where it loads an account, it must agree with
// ExtractField, the definition.
void CheckFieldsAgree(const Lines& read)
{
    const std::size_t n = std::min<std::size_t>(read.size(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        const SecureString& line = read[i];
        const ParseResult parsed = ParseLines({SecureString(kAccountsMarker), line});
        if (parsed.records.accounts.size() == 1) {
            const Account& a = parsed.records.accounts[0];
            Check(a.type == ExtractField(line, kSeparator, 1) && a.username == ExtractField(line, kSeparator, 2) &&
                  a.password == ExtractField(line, kSeparator, 3));
        }
    }
}

// The damage report agrees with what was loaded: never more listed lines than counted, in order; only
// lines before the first marker are left out, and every other line that is no marker is a record.
void CheckReport(const ParseResult& parsed, const Lines& lines)
{
    const DamageReport& d = parsed.damage;
    Check(d.firstLines.size() == std::min(d.damagedLines, DamageReport::kListedLines));
    Check(std::is_sorted(d.firstLines.begin(), d.firstLines.end()));
    Check(d.firstLines.empty() || d.firstLines.back() <= lines.size());
    Check(d.leftOutLines <= d.damagedLines);
    const std::size_t loaded =
        parsed.records.accounts.size() + parsed.records.bookmarks.size() + parsed.records.notes.size();
    Check(loaded + d.leftOutLines <= lines.size());
    Check(parsed.markerFound || (!d.Any() && loaded == 0));
    std::size_t inSections = 0;
    bool marked = false;
    for (const auto& line : lines) {
        const bool marker = line == kAccountsMarker || line == kBookmarksMarker || line == kNotesMarker;
        marked = marked || marker;
        inSections += marked && !marker ? 1 : 0;
    }
    Check(loaded >= inSections);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    VaultCipher& cipher = CipherFor(size ? data[0] : 0);
    const std::string_view file = size ? bytes.substr(1) : bytes;

    Lines read;
    const ParseResult plain = ParseFileBytes(file, nullptr, &read); // the key prompt cancelled
    CheckFieldsAgree(read);
    CheckReport(plain, read);
    CheckResaves(plain, cipher);

    Lines decrypted;
    const ParseResult parsed = ParseFileBytes(file, &cipher, &decrypted);
    CheckReport(parsed, decrypted);
    CheckResaves(parsed, cipher);
    return 0;
}
