/*
 * Opens files for reading so that only a regular file gets through, and reads such a file whole
 * into wiped memory. OpenRegularFile opens without blocking, checks the type with fstat on the
 * open descriptor, then clears O_NONBLOCK. FileDescriptor closes the descriptor on any throw until
 * Release hands it to the caller; ReadFileBytes builds on both.
 */
#include "core/ReadFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::core {

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int OpenRegularFile(const std::filesystem::path& path)
{
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal before the type
    // check refuses it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) {
        ThrowFileError(FileAction::Open, path, errno);
    }
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowFileError(FileAction::Open, path, errno);
    }
    if (S_ISDIR(st.st_mode)) {
        ThrowFileError(FileAction::Open, path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        ThrowFileError(FileAction::Open, path, "It is not a regular file");
    }
    // If F_GETFL fails, the descriptor is returned still non-blocking and no error is raised.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd.Release();
}

SecureString ReadFileBytes(const std::filesystem::path& path)
{
    const FileDescriptor fd(OpenRegularFile(path));
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0) {
        ThrowFileError(FileAction::Open, path, errno);
    }
    // One byte more than the size, so that the read which finds the end needs no larger buffer.
    SecureString bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            bytes.resize(bytes.size() * 2); // the file grew while it was read
        }
        // A 100-byte file gets a 101-byte buffer: the first read returns 100, the next returns 0
        // into the spare byte, and the loop ends without a resize.
        const ssize_t n = ::read(fd.Get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError(FileAction::Open, path, errno);
        }
        if (n == 0) {
            break;
        }
        used += static_cast<std::size_t>(n);
    }
    // Trims to the bytes actually read, which also covers a file that shrank after fstat.
    bytes.resize(used);
    return bytes;
}

} // namespace kvf::core
