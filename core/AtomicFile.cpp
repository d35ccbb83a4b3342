#include "core/AtomicFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::core {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(const fs::path& target) : m_target(target), m_destination(target)
{
    // Writing through a symbolic link replaces the file it names, not the link.
    // Links to links are followed to the end (as far as the system itself would follow them).
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(m_destination, ec); ++depth) {
        const fs::path linked = fs::read_symlink(m_destination, ec);
        if (ec) {
            break;
        }
        m_destination = linked.is_absolute() ? linked : m_destination.parent_path() / linked;
    }
    // A file the user may not write (read-only, say) is not replaced behind their back by the rename.
    if (::access(m_destination.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        Fail(errno);
    }
    const fs::path dir = m_destination.parent_path().empty() ? fs::path(".") : m_destination.parent_path();
    // The temporary name adds 8 bytes to the target's: cut it so that a target of the longest allowed
    // name still gets a temporary file.
    std::string base = m_destination.filename().string();
    constexpr std::size_t kMaxBase = 200;
    if (base.size() > kMaxBase) {
        base.resize(kMaxBase);
    }
    m_tempName = (dir / ("." + base + ".XXXXXX")).string();
    m_fd = ::mkostemp(m_tempName.data(), O_CLOEXEC);
    if (m_fd < 0) {
        const int err = errno;
        m_tempName.clear();
        Fail(err);
    }
    // An existing file keeps its permissions; a new one is readable by its owner only.
    struct stat old
    {
    };
    if (::stat(m_destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(m_fd, old.st_mode & 07777);
    }
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_tempName.empty()) {
        ::unlink(m_tempName.c_str());
    }
}

void AtomicFile::Fail(int err)
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.empty()) {
        ::unlink(m_tempName.c_str());
        m_tempName.clear();
    }
    ThrowFileError(FileAction::Create, m_target, err);
}

void AtomicFile::Write(std::span<const std::byte> bytes)
{
    if (m_fd < 0) {
        Fail(EBADF);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Start writing large files out while more is still coming, so that the fsync in Commit() has
    // little left to wait for. Only a hint: its failure changes nothing.
    m_written += bytes.size();
    if (m_written - m_flushed >= kWritebackChunk) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_flushed), static_cast<off_t>(m_written - m_flushed),
                          SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
}

void AtomicFile::Commit()
{
    if (m_fd < 0) {
        Fail(EBADF);
    }
    if (::fsync(m_fd) != 0) {
        Fail(errno);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (::rename(m_tempName.c_str(), m_destination.c_str()) != 0) {
        Fail(errno);
    }
    m_tempName.clear();
    // Make the rename itself durable; the data is already safe, so a failure here changes nothing.
    const fs::path dir = m_destination.parent_path().empty() ? fs::path(".") : m_destination.parent_path();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace kvf::core
