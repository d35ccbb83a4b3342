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

// Keeps the cipher's key schedule from outliving the command, also when a line throws.
class KeyedCipher
{
public:
    explicit KeyedCipher(std::string_view key) { m_cipher.InitKeyFromText(key, TKV_sha512::Class()); }
    ~KeyedCipher() { m_cipher.Wipe(); }
    KeyedCipher(const KeyedCipher&) = delete;
    KeyedCipher& operator=(const KeyedCipher&) = delete;
    TKV_blowfish& operator*() { return m_cipher; }

private:
    TKV_blowfish m_cipher;
};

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
std::array<std::string_view, 3> FirstFields(std::string_view line)
{
    std::array<std::size_t, 3> sep{};
    std::size_t count = 0;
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

void EncryptLines(Lines& lines, std::string_view key)
{
    KeyedCipher cipher(key);
    for (auto& line : lines) {
        if (line.size() > 3) {
            line = (*cipher).EncryptText(line); // the stored form is no secret
        }
    }
}

void DecryptLines(Lines& lines, std::string_view key)
{
    KeyedCipher cipher(key);
    for (auto& line : lines) {
        // Every line goes through the cipher: one of 3 bytes or fewer decodes to nothing and leaves the chain.
        line = core::TakeSecret((*cipher).DecryptText(line));
    }
}

ParseResult ParseLines(const Lines& lines)
{
    const auto sectionOf = [](std::string_view line) -> std::optional<Section> {
        for (const auto& layout : kRecordLayout) {
            if (line == layout.marker) {
                return layout.section;
            }
        }
        return std::nullopt;
    };
    ParseResult result;
    {
        // Sized in advance: growing a list of 100 000 records moves every record many times.
        std::array<std::size_t, kRecordLayout.size()> rows{};
        std::optional<Section> current;
        for (const auto& line : lines) {
            if (const auto marker = sectionOf(line)) {
                current = marker;
            } else if (current) {
                ++rows[static_cast<std::size_t>(*current)];
            }
        }
        result.records.accounts.reserve(rows[static_cast<std::size_t>(Section::Accounts)]);
        result.records.bookmarks.reserve(rows[static_cast<std::size_t>(Section::Bookmarks)]);
        result.records.notes.reserve(rows[static_cast<std::size_t>(Section::Notes)]);
    }
    std::optional<Section> section;
    for (const auto& line : lines) {
        if (const auto marker = sectionOf(line)) {
            section = marker;
            continue;
        }
        if (!section) {
            continue;
        }
        const auto f = FirstFields(line);
        std::array<SecureString, 3> fields{SecureString(f[0]), SecureString(f[1]), SecureString(f[2])};
        AppendRecord(result.records, *section, fields);
    }
    result.markerFound = section.has_value();
    return result;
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

ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key, Lines* memo)
{
    const SecureString bytes = core::ReadFileBytes(path);
    Lines lines;
    if (key) {
        // Each line decrypted straight from the file's text: one string per line, not two.
        KeyedCipher cipher(*key);
        lines.reserve(CountLines(bytes));
        ForEachLine(bytes.View(),
                    [&](std::string_view line) { lines.push_back(core::TakeSecret((*cipher).DecryptText(line))); });
    } else {
        lines = SplitLines(bytes);
    }
    ParseResult result = ParseLines(lines);
    if (memo) {
        *memo = std::move(lines);
    }
    return result;
}

} // namespace kvf::vault
