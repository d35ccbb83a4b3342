#include "vault/VaultFile.h"

#include "core/AtomicFile.h"
#include "core/ReadFile.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"
#include "vault/FieldRule.h"

#include <algorithm>
#include <array>

namespace kvf::vault {
namespace {

namespace fs = std::filesystem;

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) {
        return false;
    }
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
                          return lower(a) == lower(b);
                      });
}

// Calls fn with each line of the file's text: a line ends at CR LF, a lone CR or a lone LF; a last
// line without an ending counts; the empty text after a final ending is no line.
template <typename Fn> void ForEachLine(std::string_view text, Fn fn)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n') {
            ++stop;
        }
        fn(std::string_view(p, static_cast<std::size_t>(stop - p)));
        if (stop == end) {
            break; // a last line without an ending; stepping past end would leave the buffer
        }
        if (*stop == '\r' && stop + 1 < end && stop[1] == '\n') {
            ++stop;
        }
        p = stop + 1;
    }
}

// An upper bound of the line count, for reserving.
std::size_t CountLines(std::string_view text)
{
    return static_cast<std::size_t>(
               std::count_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; })) +
           1;
}

// The first three fields of a line, as ExtractField gives them, in one pass over the line.
// separators receives the number of separators in the line (the shape check needs it too).
std::array<std::string_view, 3> FirstFields(std::string_view line, std::size_t& separators)
{
    std::array<std::size_t, 3> sep{};
    std::size_t& count = separators;
    count = 0;
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == kSeparator) {
            if (count < sep.size()) {
                sep[count] = i;
            }
            ++count;
            last = i;
        }
    }
    if (count == 0) {
        return {line, line, line};
    }
    std::array<std::string_view, 3> fields;
    const std::string_view afterLast = line.substr(last + 1);
    std::size_t start = 0;
    for (std::size_t n = 0; n < fields.size(); ++n) {
        if (n < count) {
            fields[n] = line.substr(start, sep[n] - start);
            start = sep[n] + 1;
        } else {
            fields[n] = afterLast;
        }
    }
    return fields;
}

} // namespace

SecureString ExtractField(std::string_view line, char separator, int n)
{
    if (line.find(separator) == std::string_view::npos) {
        return SecureString(line);
    }
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == separator) {
            if (++count == n) {
                return SecureString(line.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return SecureString(line.substr(start));
}

Lines BuildPlainLines(const Records& records)
{
    Lines lines;
    lines.reserve(3 + records.accounts.size() + records.bookmarks.size() + records.notes.size());
    ForEachSection(records, [&lines](const SectionLayout& layout, const auto& list) {
        lines.emplace_back(layout.marker);
        // A suffixed line: its suffix starts with the separator that ends the last field.
        const std::string_view tail = layout.shape == LineShape::Suffixed ? kLineSuffix.substr(1) : "";
        for (const auto& record : list) {
            const auto fields = FieldsOf(record);
            std::size_t size = tail.size();
            for (std::size_t f = 0; f < layout.fieldCount; ++f) {
                size += fields[f]->size() + 1;
            }
            SecureString& line = lines.emplace_back();
            line.reserve(size);
            for (std::size_t f = 0; f < layout.fieldCount; ++f) {
                line += *fields[f];
                line += kSeparator;
            }
            line += tail;
        }
    });
    return lines;
}

VaultCipher::VaultCipher(std::string_view key)
{
    m_cipher.InitKeyFromText(key, crypto::TKV_sha512::Class());
}

VaultCipher::~VaultCipher()
{
    m_cipher.Wipe();
}

void VaultCipher::EncryptLines(Lines& lines)
{
    m_cipher.ResetChain();
    for (auto& line : lines) {
        if (line.size() > 3) {
            line = m_cipher.EncryptText(line); // the stored form is no secret
        }
    }
}

void VaultCipher::DecryptLines(Lines& lines)
{
    m_cipher.ResetChain();
    for (auto& line : lines) {
        // Every line goes through the cipher: one of 3 bytes or fewer decodes to nothing and leaves the chain.
        line = core::TakeSecret(m_cipher.DecryptText(line));
    }
}

void EncryptLines(Lines& lines, std::string_view key)
{
    VaultCipher(key).EncryptLines(lines);
}

void DecryptLines(Lines& lines, std::string_view key)
{
    VaultCipher(key).DecryptLines(lines);
}

namespace {

// A character of the Base64 alphabet, without branches, so that the compiler can check many at once.
inline bool IsBase64Char(unsigned char c)
{
    return (static_cast<unsigned char>((c | 0x20) - 'a') < 26) | (static_cast<unsigned char>(c - '0') < 10) |
           (c == '+') | (c == '/');
}

} // namespace

bool IsStoredLineAsSaved(std::string_view stored)
{
    std::size_t size = stored.size();
    if (size <= 3) {
        return stored == "\xB5\xB5\xB5";
    }
    if (size % 4 != 0) {
        return false;
    }
    // At most two padding characters, at the end only.
    size -= stored[size - 1] == '=' ? (stored[size - 2] == '=' ? 2 : 1) : 0;
    bool all = true;
    for (std::size_t i = 0; i < size; ++i) {
        all &= IsBase64Char(static_cast<unsigned char>(stored[i]));
    }
    return all;
}

bool HasDamageSign(std::string_view text)
{
    bool any = false;
    for (const char c : text) {
        any |= IsControlOrUndefined(static_cast<unsigned char>(c));
    }
    return any;
}

namespace {

// Three fields, each ended by the separator.
bool HasAccountShape(std::string_view line, std::size_t separators)
{
    if (line.empty()) {
        return true; // the all-empty account: stored as "µµµ", which decrypts to nothing
    }
    return line.back() == kSeparator && separators == 3;
}

bool HasSuffixedShape(std::string_view line)
{
    return line.size() >= kLineSuffix.size() && line.substr(line.size() - kLineSuffix.size()) == kLineSuffix;
}

bool HasShape(Section section, std::string_view line, std::size_t separators)
{
    return LayoutOf(section).shape == LineShape::EachFieldEnded ? HasAccountShape(line, separators)
                                                                : HasSuffixedShape(line);
}

std::optional<Section> MarkerOf(std::string_view line)
{
    // Every marker is 9 bytes: most lines are told apart by their length alone.
    if (line.size() != kAccountsMarker.size()) {
        return std::nullopt;
    }
    for (const auto& layout : kRecordLayout) {
        if (line == layout.marker) {
            return layout.section;
        }
    }
    return std::nullopt;
}

} // namespace

ParseResult ParseLines(const Lines& lines, std::span<const std::size_t> storedDamaged)
{
    ParseResult result;
    DamageReport& damage = result.damage;
    const auto damaged = [&damage](std::size_t index) {
        ++damage.damagedLines;
        if (damage.firstLines.size() < DamageReport::kListedLines) {
            damage.firstLines.push_back(index + 1);
        }
    };

    // Where the markers stand; each line's section follows from them.
    std::vector<std::pair<std::size_t, Section>> markers;
    std::array<std::size_t, kRecordLayout.size()> rows{};
    {
        std::optional<Section> current;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (const auto marker = MarkerOf(lines[i])) {
                markers.emplace_back(i, *marker);
                current = marker;
            } else if (current) {
                ++rows[static_cast<std::size_t>(*current)];
            }
        }
    }
    if (markers.empty()) {
        return result;
    }
    result.markerFound = true;
    // Sized in advance: growing a list of 100 000 records moves every record many times.
    result.records.accounts.reserve(rows[static_cast<std::size_t>(Section::Accounts)] + 1);
    result.records.bookmarks.reserve(rows[static_cast<std::size_t>(Section::Bookmarks)] + 1);
    result.records.notes.reserve(rows[static_cast<std::size_t>(Section::Notes)] + 1);

    const auto sequenceIs = [&markers](std::initializer_list<Section> sections) {
        return std::equal(markers.begin(), markers.end(), sections.begin(), sections.end(),
                          [](const auto& marker, Section s) { return marker.second == s; });
    };
    damage.markersOutOfOrder = !sequenceIs({Section::Accounts, Section::Bookmarks, Section::Notes});
    // Salvage, both only in the one damaged-marker layout Save's order makes certain.
    const bool accountsMarkerLost = sequenceIs({Section::Bookmarks, Section::Notes}) && markers[0].first > 0;
    const bool bookmarksMarkerLost = sequenceIs({Section::Accounts, Section::Notes});

    std::optional<Section> section;
    if (accountsMarkerLost) {
        damaged(0); // where the accounts marker stood; its bytes are no record
        ++damage.leftOutLines;
        section = Section::Accounts;
    }
    bool afterLostMarker = false; // in the stretch of a lost bookmarks marker, bookmarks have begun
    std::size_t nextMarker = 0;
    std::size_t nextStored = 0;
    const std::size_t first = accountsMarkerLost ? 1 : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        const SecureString& line = lines[i];
        if (nextMarker < markers.size() && markers[nextMarker].first == i) {
            section = markers[nextMarker++].second;
            continue;
        }
        while (nextStored < storedDamaged.size() && storedDamaged[nextStored] < i) {
            ++nextStored;
        }
        bool suspect = nextStored < storedDamaged.size() && storedDamaged[nextStored] == i;
        if (!section) {
            if (!line.empty()) {
                damaged(i);
                ++damage.leftOutLines;
            }
            continue;
        }
        Section into = *section;
        if (bookmarksMarkerLost && into == Section::Accounts) {
            // Accounts come first, then bookmarks; a bookmark line is told by its suffix.
            afterLostMarker = afterLostMarker || HasSuffixedShape(line);
            into = afterLostMarker ? Section::Bookmarks : Section::Accounts;
        }
        std::size_t separators = 0;
        const auto f = FirstFields(line, separators);
        suspect = suspect || !HasShape(into, line, separators) || HasDamageSign(line);
        if (suspect) {
            damaged(i);
        }
        // Loaded whatever its shape: dropping it would lose the record for good at the next Save.
        std::array<SecureString, 3> fields{SecureString(f[0]), SecureString(f[1]), SecureString(f[2])};
        AppendRecord(result.records, into, fields);
    }
    return result;
}

std::string DamageText(const ParseResult& result)
{
    const DamageReport& damage = result.damage;
    std::string text;
    if (damage.damagedLines != 0) {
        const bool one = damage.damagedLines == 1;
        text = std::to_string(damage.damagedLines) + (one ? " line may be damaged (" : " lines may be damaged (") +
               (damage.firstLines.size() == 1 ? "line " : "lines ");
        for (std::size_t i = 0; i < damage.firstLines.size(); ++i) {
            text += (i ? ", " : "") + std::to_string(damage.firstLines[i]);
        }
        text += damage.damagedLines > damage.firstLines.size() ? ", ...)" : ")";
        const std::size_t loaded = damage.damagedLines - damage.leftOutLines;
        if (damage.leftOutLines == 0) {
            text += one ? ": it is loaded as it reads. " : ": they are loaded as they read. ";
        } else if (loaded == 0) {
            text += one ? ": it stands before the first section marker and is left out. "
                        : ": they stand before the first section marker and are left out. ";
        } else {
            text += ": " + std::to_string(loaded) + " loaded as read, " + std::to_string(damage.leftOutLines) +
                    " before the first section marker left out. ";
        }
    }
    if (damage.markersOutOfOrder) {
        text += "Section markers are missing or out of order. ";
    }
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    text += "What can be read: " + count(result.records.accounts.size(), "account", "accounts") + ", " +
            count(result.records.bookmarks.size(), "bookmark", "bookmarks") + ", " +
            count(result.records.notes.size(), "note", "notes") + ".";
    return text;
}

Lines SplitLines(std::string_view fileBytes)
{
    Lines lines;
    lines.reserve(CountLines(fileBytes));
    ForEachLine(fileBytes, [&lines](std::string_view line) { lines.emplace_back(std::string_view(line)); });
    return lines;
}

std::string JoinLines(const Lines& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines) {
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

Lines ReadLines(const std::filesystem::path& path)
{
    return SplitLines(core::ReadFileBytes(path));
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    core::AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

std::filesystem::path WithVaultExtension(const std::filesystem::path& chosen)
{
    if (EndsWithNoCase(chosen.native(), ".KVF")) {
        return chosen;
    }
    fs::path named = chosen;
    named += ".KVF";
    return named;
}

void SaveVault(const std::filesystem::path& path, const Records& records, std::string_view key, Lines* memo)
{
    // A separator or line break inside a field would shift fields or records on the next load.
    ForEachSection(records, [&path](const SectionLayout& layout, const auto& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto fields = FieldsOf(list[i]);
            for (std::size_t f = 0; f < layout.fieldCount; ++f) {
                if (const auto bad = FindUnstorableCp1252(*fields[f])) {
                    core::ThrowFileError(core::FileAction::Create, path, FieldFaultText(layout, i, f, *bad));
                }
            }
        }
    });
    Lines lines = BuildPlainLines(records);
    EncryptLines(lines, key);
    // The line buffer shows the stored lines even when the file cannot be written.
    const std::string text = JoinLines(lines);
    if (memo) {
        *memo = std::move(lines);
    }
    WriteFileAtomic(path, text);
}

ParseResult ParseFileBytes(std::string_view fileBytes, VaultCipher* cipher, Lines* memo)
{
    Lines lines;
    std::vector<std::size_t> storedDamaged;
    if (cipher) {
        // Each line decrypted straight from the file's text: one string per line, not two.
        cipher->m_cipher.ResetChain();
        lines.reserve(CountLines(fileBytes));
        ForEachLine(fileBytes, [&](std::string_view line) {
            if (!IsStoredLineAsSaved(line)) {
                storedDamaged.push_back(lines.size());
            }
            // Decrypted all the same: the chain runs on through every line.
            lines.push_back(core::TakeSecret(cipher->m_cipher.DecryptText(line)));
        });
    } else {
        lines = SplitLines(fileBytes);
    }
    ParseResult result = ParseLines(lines, storedDamaged);
    if (memo) {
        *memo = std::move(lines);
    }
    return result;
}

ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key, Lines* memo)
{
    const SecureString bytes = core::ReadFileBytes(path);
    if (!key) {
        return ParseFileBytes(bytes, nullptr, memo);
    }
    VaultCipher cipher(*key);
    return ParseFileBytes(bytes, &cipher, memo);
}

} // namespace kvf::vault
