#pragma once
// Reading files that may hold secrets, from paths the user or a script names.

#include "core/Secure.h"

#include <filesystem>

namespace kvf::core {

// Opens path for reading without blocking (a FIFO with no writer would hang a plain open), then
// refuses anything but a regular file at once: a folder, FIFO, socket or device such as /dev/zero.
// Returns the descriptor (close-on-exec, blocking again); throws UserError "Cannot open file".
int OpenRegularFile(const std::filesystem::path& path);

// The whole regular file, in one read where possible. Throws UserError "Cannot open file".
SecureString ReadFileBytes(const std::filesystem::path& path);

// Closes a descriptor when it goes out of scope.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) noexcept : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const noexcept { return m_fd; }
    int Release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace kvf::core
