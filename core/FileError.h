#pragma once
// Errors whose message is the text the user sees, and the one formatter of the file-error texts.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvf::core {

// The message is the user-facing text, e.g. Cannot open file "x". No such file or directory
class UserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class FileAction { Open, Create, Read, Write };

// Cannot open file "PATH". REASON  (create, read, write likewise)
std::string FileErrorText(FileAction action, const std::filesystem::path& path, std::string_view reason);
// The reason is the system's text for errno value err.
std::string FileErrorText(FileAction action, const std::filesystem::path& path, int err);

[[noreturn]] void ThrowFileError(FileAction action, const std::filesystem::path& path, std::string_view reason);
[[noreturn]] void ThrowFileError(FileAction action, const std::filesystem::path& path, int err);

} // namespace kvf::core
