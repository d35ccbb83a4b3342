#pragma once
// The vault file: records to plain lines, lines encrypted one by one on a single 8-bit CFB chain,
// and back. Qt-free: the program, kvf-cli and the fuzzers share it. All texts here are
// Windows-1252 byte strings; callers convert at their own boundary (Cp1252.h).

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kvf::vault {

inline constexpr std::string_view kAccountsMarker = "#*(R$#()9";
inline constexpr std::string_view kBookmarksMarker = "(rrr#(g)*";
inline constexpr std::string_view kNotesMarker = "(rscrqrf*";
inline constexpr char kSeparator = '\xB5';
inline constexpr std::string_view kLineSuffix = "\xB5KVFv0.3\xB5";

struct Account {
    std::string type, username, password;
    bool operator==(const Account&) const = default;
};
struct Bookmark {
    std::string url, category;
    bool operator==(const Bookmark&) const = default;
};
struct Note {
    std::string text, date;
    bool operator==(const Note&) const = default;
};
struct Records {
    std::vector<Account> accounts;
    std::vector<Bookmark> bookmarks;
    std::vector<Note> notes;
    bool operator==(const Records&) const = default;
};

// The line buffer: whole lines, in order.
using Lines = std::vector<std::string>;

// The message is the user-facing text, e.g. Cannot open file "x". No such file or directory
class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Field n (from 1) of a separated line; the whole line when it holds no separator.
std::string ExtractField(std::string_view line, char separator, int n);

Lines BuildPlainLines(const Records& records);
// Lines longer than 3 bytes are replaced by their encrypted Base64 text; the chain runs on.
void EncryptLines(Lines& lines, std::string_view key);
void DecryptLines(Lines& lines, std::string_view key);

struct ParseResult {
    Records records;
    bool markerFound = false;
};
ParseResult ParseLines(const Lines& lines);

// A line ends at CR LF, lone CR or lone LF; a last line without ending counts.
Lines SplitLines(std::string_view fileBytes);
// Each line followed by CR LF.
std::string JoinLines(const Lines& lines);

// Throws VaultError "Cannot open file "%s". %s".
Lines ReadLines(const std::filesystem::path& path);
// Temporary file in the same folder, fsync, rename over the target. On any failure the old file
// is intact and VaultError "Cannot create file "%s". %s" is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The name File > Save writes: ".KVF" appended unless the name already ends in it (any case).
std::filesystem::path WithVaultExtension(const std::filesystem::path& chosen);

// File > Save after the dialog and the key prompt: plain lines, encrypted under key, written
// atomically to path (already carrying its extension). memo, when given, receives the stored lines.
// A field holding a line break is refused with VaultError before anything is written.
void SaveVault(const std::filesystem::path& path, const Records& records, std::string_view key,
               Lines* memo = nullptr);

// File > Load after the dialog and the key prompt: read, decrypt under key (no key: the prompt was
// cancelled and the lines are parsed as read), parse. Throws VaultError when the file cannot be read.
ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key,
                      Lines* memo = nullptr);

} // namespace kvf::vault
