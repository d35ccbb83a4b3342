#pragma once
// The vault file: records to plain lines, lines encrypted one by one on a single 8-bit CFB chain,
// and back. Qt-free: the program, kvf-cli and the fuzzers share it. All texts here are
// Windows-1252 byte strings; callers convert at their own boundary (Cp1252.h).

#include "core/FileError.h"
#include "core/Secure.h"
#include "vault/RecordLayout.h"

#include <filesystem>
#include <optional>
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
// Lines longer than 3 bytes are replaced by their encrypted Base64 text; the chain runs on.
void EncryptLines(Lines& lines, std::string_view key);
void DecryptLines(Lines& lines, std::string_view key);

struct ParseResult
{
    Records records;
    bool markerFound = false;
};
ParseResult ParseLines(const Lines& lines);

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

// File > Load after the dialog and the key prompt: read, decrypt under key (no key: the prompt was
// cancelled and the lines are parsed as read), parse. Throws VaultError when the file cannot be read.
ParseResult LoadVault(const std::filesystem::path& path, std::optional<std::string_view> key, Lines* memo = nullptr);

} // namespace kvf::vault
