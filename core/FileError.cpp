/*
 * Builds the user-facing file error texts and throws them as UserError. The errno overloads pass
 * std::strerror's text to the reason overloads, so every message has the same shape.
 */
#include "core/FileError.h"

#include <cstring>

namespace kvf::core {

std::string FileErrorText(FileAction action, const std::filesystem::path& path, std::string_view reason)
{
    static constexpr const char* kVerbs[] = {"open", "create", "read", "write"};
    std::string text = "Cannot ";
    // Indexed by the FileAction value, so this array's order must match the enum's: Open, Create,
    // Read, Write.
    text += kVerbs[static_cast<int>(action)];
    text += " file \"";
    text += path.string();
    text += "\". ";
    text += reason;
    return text;
}

std::string FileErrorText(FileAction action, const std::filesystem::path& path, int err)
{
    return FileErrorText(action, path, std::strerror(err));
}

void ThrowFileError(FileAction action, const std::filesystem::path& path, std::string_view reason)
{
    throw UserError(FileErrorText(action, path, reason));
}

void ThrowFileError(FileAction action, const std::filesystem::path& path, int err)
{
    throw UserError(FileErrorText(action, path, err));
}

} // namespace kvf::core
