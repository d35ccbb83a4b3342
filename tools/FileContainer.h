#pragma once
// The file container's file operation: a whole file encrypted or decrypted with Blowfish CBC under a
// key text, into a file of the same length. Qt-free; the Files tab and kvf-cli call it.

#include "core/FileError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace kvf::tools {

// The message names the file and the reason, e.g. Cannot open file "x". No such file or directory
using ContainerError = core::UserError;

enum class ContainerDirection { Encrypt, Decrypt };

// Told now and then how many of the source's bytes are done, out of its length. It may throw to
// abandon the operation, which then leaves nothing behind, as any other failure does.
using ContainerProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads source, writes the result to a temporary file beside destination and renames it into place
// only when everything succeeded; on failure nothing new is left behind and an existing destination
// is unchanged. Fails without touching anything when destination is the source file itself.
// Memory use does not depend on the file's size. Returns the number of bytes processed.
std::uint64_t TransformFile(ContainerDirection direction, const std::filesystem::path& source,
                            const std::filesystem::path& destination, std::string_view key,
                            const ContainerProgress& progress = {});

inline std::uint64_t EncryptFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 std::string_view key)
{
    return TransformFile(ContainerDirection::Encrypt, source, destination, key);
}

inline std::uint64_t DecryptFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 std::string_view key)
{
    return TransformFile(ContainerDirection::Decrypt, source, destination, key);
}

} // namespace kvf::tools
