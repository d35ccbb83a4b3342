#pragma once
// The vault file: records to plain lines, lines encrypted one by one on a single 8-bit CFB chain,
// and back. Qt-free: the program, kvf-cli and the fuzzers share it. All texts here are
// Windows-1252 byte strings; callers convert at their own boundary (core/Cp1252.h).

#include "core/FileError.h"
#include "core/Secure.h"
#include "crypto/KVblowfish.h"
#include "vault/RecordLayout.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvf::vault {

// The line buffer: whole lines, in order (each wipes itself, see Records).
using Lines = std::vector<SecureString>;

// The message is the user-facing text, e.g. Cannot open file "x". No such file or directory
using VaultError = core::UserError;

// Field n (from 1) of a separated line; the whole line when it holds no separator.
SecureString ExtractField(std::string_view line, char separator, int n);

Lines BuildPlainLines(const Records& records);

// The line cipher keyed once from a key text (SHA-512, then Blowfish's key schedule: the costly part).
// Each use starts a new chain, as each file does.
class VaultCipher
{
public:
    explicit VaultCipher(std::string_view key);
    ~VaultCipher();
    VaultCipher(const VaultCipher&) = delete;
    VaultCipher& operator=(const VaultCipher&) = delete;

    void EncryptLines(Lines& lines);
    void DecryptLines(Lines& lines);

private:
    friend struct ParseResult ParseFileBytes(std::string_view, VaultCipher*, Lines*);
    crypto::TKV_blowfish m_cipher;
};

// Lines longer than 3 bytes are replaced by their encrypted Base64 text; the chain runs on.
void EncryptLines(Lines& lines, std::string_view key);
void DecryptLines(Lines& lines, std::string_view key);

// Lines that may be damaged: no Save writes them so. A stored form that is not Base64 with padding (of
// lines of 3 bytes or fewer, only the all-empty account "µµµ"); a text that does not have the shape of its
// section (an account: three fields each ended by the separator, or nothing; a bookmark or note: ending
// in kLineSuffix); a text holding a control character or a byte Windows-1252 leaves undefined
// (HasDamageSign); a non-empty line before the first marker. Every line inside a section is loaded all
// the same, as the lenient reading gives it (ExtractField); only lines before the first marker are
// left out, as they belong to no section.
struct DamageReport
{
    static constexpr std::size_t kListedLines = 5;

    std::size_t damagedLines = 0;
    std::size_t leftOutLines = 0;        // of those, the lines before the first marker: not loaded
    std::vector<std::size_t> firstLines; // line numbers in the file (from 1), the first kListedLines
    bool markersOutOfOrder = false;      // fewer than all three markers, or not in Save's order

    bool Any() const { return damagedLines != 0 || markersOutOfOrder; }
    bool operator==(const DamageReport&) const = default;
};

struct ParseResult
{
    Records records;
    bool markerFound = false;
    DamageReport damage;

    // A vault that was found (so the key was right) with lines that may be damaged.
    bool Damaged() const { return markerFound && damage.Any(); }
};

// Sections may come in any order and repeat; lines before the first marker are not records; every other
// line, whatever its shape, is a record with the fields ExtractField gives it. When the
// accounts marker is damaged and the other two follow in Save's order, the lines before the bookmarks
// marker are read as accounts; when the bookmarks marker between the other two is damaged, the lines
// there keep the section their shape and Save's order give them.
// storedDamaged: indexes of lines whose stored form was already found damaged (ascending).
ParseResult ParseLines(const Lines& lines, std::span<const std::size_t> storedDamaged = {});

// The stored form Save writes for an encrypted line: Base64 with padding, or, for a plain line of 3
// bytes or fewer, the line itself; the only such line Save writes is the all-empty account "µµµ".
bool IsStoredLineAsSaved(std::string_view stored);

// A byte no Save writes into a line (IsControlOrUndefined, FieldRule.h): damage garbles bytes into them.
bool HasDamageSign(std::string_view text);

// For the user, e.g. "3 lines may be damaged (lines 4, 9, 12): they are loaded as they read. What can
// be read: 57 accounts, 2 bookmarks, 1 note."
std::string DamageText(const ParseResult& result);

// A line ends at CR LF, lone CR or lone LF; a last line without ending counts.
Lines SplitLines(std::string_view fileBytes);
// Each line followed by CR LF: the file's text. Save joins encrypted lines only, so this is no secret.
std::string JoinLines(const Lines& lines);

// Throws VaultError "Cannot open file "%s". %s"; anything but a regular file is refused at once.
Lines ReadLines(const std::filesystem::path& path);
// Temporary file in the same folder, fsync, rename over the target. On any failure the old file
// is intact and VaultError "Cannot create file "%s". %s" is thrown.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

// The name File > Save writes: ".KVF" appended unless the name already ends in it (any case).
std::filesystem::path WithVaultExtension(const std::filesystem::path& chosen);

// File > Save after the dialog and the key prompt: plain lines, encrypted under key, written
// atomically to path (already carrying its extension). memo, when given, receives the stored lines.
// A field the field rule refuses (FieldRule.h) is refused with VaultError before anything is written.
void SaveVault(const std::filesystem::path& path, const Records& records, std::string_view key, Lines* memo = nullptr);

// A file's text decrypted (no cipher: the lines are parsed as stored) and parsed, with the stored
// lines checked for damage. memo, when given, receives the lines as parsed.
ParseResult ParseFileBytes(std::string_view fileBytes, VaultCipher* cipher, Lines* memo = nullptr);

// File > Load after the dialog and the key prompt: read, decrypt under key (no key: the prompt was
// cancelled and the lines are parsed as read), parse. Throws VaultError when the file cannot be read.
ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key, Lines* memo = nullptr);

} // namespace kvf::vault
