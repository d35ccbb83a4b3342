#include "vault/VaultFile.h"

#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"
#include "vault/AtomicFile.h"
#include "vault/Wipe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::vault {
namespace {

namespace fs = std::filesystem;

std::string ErrorText(std::string_view what, const fs::path& path, int err)
{
    std::string text(what);
    text += " \"";
    text += path.string();
    text += "\". ";
    text += std::strerror(err);
    return text;
}

[[noreturn]] void ThrowOpen(const fs::path& path, int err)
{
    throw VaultError(ErrorText("Cannot open file", path, err));
}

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

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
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

// The whole file in one read where possible. Throws VaultError "Cannot open file".
std::string ReadFileBytes(const fs::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        ThrowOpen(path, errno);
    }
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowOpen(path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        ThrowOpen(path, EISDIR);
    }
    // One byte more than the size, so that the read which finds the end needs no larger buffer.
    std::string bytes(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // The file grew, or its size was unknown: read on until the end.
            std::string larger(bytes.size() * 2, '\0');
            std::memcpy(larger.data(), bytes.data(), used);
            WipeString(bytes);
            bytes.swap(larger);
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            WipeString(bytes);
            ThrowOpen(path, err);
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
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

std::string ExtractField(std::string_view line, char separator, int n)
{
    if (line.find(separator) == std::string_view::npos) {
        return std::string(line);
    }
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == separator) {
            if (++count == n) {
                return std::string(line.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return std::string(line.substr(start));
}

Lines BuildPlainLines(const Records& records)
{
    Lines lines;
    lines.reserve(3 + records.accounts.size() + records.bookmarks.size() + records.notes.size());
    const auto join = [](std::initializer_list<std::string_view> fields, std::string_view tail) {
        std::size_t size = tail.size();
        for (auto f : fields) {
            size += f.size() + 1;
        }
        std::string line;
        line.reserve(size);
        for (auto f : fields) {
            line += f;
            line += kSeparator;
        }
        line += tail;
        return line;
    };
    // The suffix starts with the separator that ends the second field.
    const std::string_view suffixTail = kLineSuffix.substr(1);

    lines.emplace_back(kAccountsMarker);
    for (const auto& a : records.accounts) {
        lines.push_back(join({a.type, a.username, a.password}, {}));
    }
    lines.emplace_back(kBookmarksMarker);
    for (const auto& b : records.bookmarks) {
        lines.push_back(join({b.url, b.category}, suffixTail));
    }
    lines.emplace_back(kNotesMarker);
    for (const auto& n : records.notes) {
        lines.push_back(join({n.text, n.date}, suffixTail));
    }
    return lines;
}

void EncryptLines(Lines& lines, std::string_view key)
{
    KeyedCipher cipher(key);
    for (auto& line : lines) {
        if (line.size() > 3) {
            std::string stored = (*cipher).EncryptText(line);
            WipeString(line);
            line = std::move(stored);
        }
    }
}

void DecryptLines(Lines& lines, std::string_view key)
{
    KeyedCipher cipher(key);
    for (auto& line : lines) {
        // Every line goes through the cipher: one of 3 bytes or fewer decodes to nothing and leaves the chain.
        line = (*cipher).DecryptText(line);
    }
}

ParseResult ParseLines(const Lines& lines)
{
    enum class Section { None, Accounts, Bookmarks, Notes };
    const auto sectionOf = [](const std::string& line) {
        return line == kAccountsMarker    ? Section::Accounts
               : line == kBookmarksMarker ? Section::Bookmarks
               : line == kNotesMarker     ? Section::Notes
                                          : Section::None;
    };
    ParseResult result;
    {
        // Sized in advance: growing a list of 100 000 records moves every record many times.
        std::array<std::size_t, 4> rows{};
        Section current = Section::None;
        for (const auto& line : lines) {
            const Section marker = sectionOf(line);
            current = marker == Section::None ? current : marker;
            rows[static_cast<std::size_t>(current)] += marker == Section::None ? 1 : 0;
        }
        result.records.accounts.reserve(rows[static_cast<std::size_t>(Section::Accounts)]);
        result.records.bookmarks.reserve(rows[static_cast<std::size_t>(Section::Bookmarks)]);
        result.records.notes.reserve(rows[static_cast<std::size_t>(Section::Notes)]);
    }
    Section section = Section::None;
    for (const auto& line : lines) {
        if (line == kAccountsMarker) {
            section = Section::Accounts;
            continue;
        }
        if (line == kBookmarksMarker) {
            section = Section::Bookmarks;
            continue;
        }
        if (line == kNotesMarker) {
            section = Section::Notes;
            continue;
        }
        switch (section) {
        case Section::None:
            break;
        case Section::Accounts: {
            const auto f = FirstFields(line);
            result.records.accounts.push_back({std::string(f[0]), std::string(f[1]), std::string(f[2])});
            break;
        }
        case Section::Bookmarks: {
            const auto f = FirstFields(line);
            result.records.bookmarks.push_back({std::string(f[0]), std::string(f[1])});
            break;
        }
        case Section::Notes: {
            const auto f = FirstFields(line);
            result.records.notes.push_back({std::string(f[0]), std::string(f[1])});
            break;
        }
        }
    }
    result.markerFound = section != Section::None;
    return result;
}

Lines SplitLines(std::string_view fileBytes)
{
    Lines lines;
    lines.reserve(CountLines(fileBytes));
    ForEachLine(fileBytes, [&lines](std::string_view line) { lines.emplace_back(line); });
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
    std::string bytes = ReadFileBytes(path);
    Lines lines = SplitLines(bytes);
    WipeString(bytes); // a vault saved without a key holds its secrets in the clear
    return lines;
}

void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFile file(path);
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
    // A line break inside a field would split its line and shift every record after it on the next load.
    const auto check = [&path](std::string_view field, const char* record, std::size_t index, const char* name) {
        if (field.find_first_of("\r\n") != std::string_view::npos) {
            throw VaultError("Cannot create file \"" + path.string() + "\". " + record + " " +
                             std::to_string(index + 1) + ", field \"" + name + "\" holds a line break");
        }
    };
    for (std::size_t i = 0; i < records.accounts.size(); ++i) {
        check(records.accounts[i].type, "account", i, "type");
        check(records.accounts[i].username, "account", i, "username");
        check(records.accounts[i].password, "account", i, "password");
    }
    for (std::size_t i = 0; i < records.bookmarks.size(); ++i) {
        check(records.bookmarks[i].url, "bookmark", i, "url");
        check(records.bookmarks[i].category, "bookmark", i, "category");
    }
    for (std::size_t i = 0; i < records.notes.size(); ++i) {
        check(records.notes[i].text, "note", i, "text");
        check(records.notes[i].date, "note", i, "date");
    }
    Lines lines = BuildPlainLines(records);
    try {
        EncryptLines(lines, key);
    } catch (...) {
        WipeLines(lines);
        throw;
    }
    // The line buffer shows the stored lines even when the file cannot be written.
    std::string text = JoinLines(lines);
    if (memo) {
        WipeLines(*memo); // it may hold the plain lines of an earlier load
        *memo = std::move(lines);
    }
    WriteFileAtomic(path, text);
}

ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key, Lines* memo)
{
    std::string bytes = ReadFileBytes(path);
    Lines lines;
    ParseResult result;
    try {
        if (key) {
            // Each line decrypted straight from the file's text: one string per line, not two.
            KeyedCipher cipher(*key);
            lines.reserve(CountLines(bytes));
            ForEachLine(bytes, [&](std::string_view line) { lines.push_back((*cipher).DecryptText(line)); });
        } else {
            lines = SplitLines(bytes);
        }
        WipeString(bytes);
        result = ParseLines(lines);
    } catch (...) {
        WipeString(bytes);
        WipeLines(lines);
        throw;
    }
    if (memo) {
        WipeLines(*memo); // it may hold the plain lines of an earlier load
        *memo = std::move(lines);
    } else {
        WipeLines(lines);
    }
    return result;
}

} // namespace kvf::vault
