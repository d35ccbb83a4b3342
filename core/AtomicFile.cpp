#include "core/AtomicFile.h"

#include "core/FileError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::core {
namespace {

namespace fs = std::filesystem;

// The named temporaries to remove when a signal ends the process. A signal handler can reach nothing
// else, so this is the one piece of process-wide state here; slots are claimed and freed with atomic
// stores, and the handler only reads them.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathMax = 4096;
struct PendingTemporaries
{
    std::array<volatile sig_atomic_t, kSlots> used{};
    std::array<std::array<char, kPathMax>, kSlots> paths{};
};
PendingTemporaries g_pending;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndReraise(int sig)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (g_pending.used[i]) {
            ::unlink(g_pending.paths[i].data());
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void InstallCleanupHandlers()
{
    for (int sig : kCleanupSignals) {
        struct sigaction old
        {
        };
        // Only where nobody else handles the signal: a handler of the program's own stays in charge.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            struct sigaction action
            {
            };
            action.sa_handler = RemoveTemporariesAndReraise;
            sigemptyset(&action.sa_mask);
            ::sigaction(sig, &action, nullptr);
        }
    }
}

// The slot, or kSlots when all are taken (the temporary is then left to the next save's clean-up).
std::size_t ClaimSlot(const std::string& path)
{
    if (path.size() >= kPathMax) {
        return kSlots;
    }
    InstallCleanupHandlers();
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (!g_pending.used[i]) {
            std::memcpy(g_pending.paths[i].data(), path.c_str(), path.size() + 1);
            g_pending.used[i] = 1;
            return i;
        }
    }
    return kSlots;
}

void ReleaseSlot(const std::string& path)
{
    for (std::size_t i = 0; i < kSlots; ++i) {
        if (g_pending.used[i] && path == g_pending.paths[i].data()) {
            g_pending.used[i] = 0;
        }
    }
}

// The temporary name adds 16 bytes to the target's: cut it so that a target of the longest allowed
// name still gets a temporary file. The "kvf-tmp-" mark keeps the clean-up off the user's own files
// such as ".v.KVF.backup".
std::string TempBase(const fs::path& destination)
{
    std::string base = destination.filename().string();
    constexpr std::size_t kMaxBase = 200;
    if (base.size() > kMaxBase) {
        base.resize(kMaxBase);
    }
    return "." + base + ".kvf-tmp-";
}

bool IsTempSuffix(std::string_view suffix)
{
    if (suffix.size() != 6) {
        return false;
    }
    for (char c : suffix) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

} // namespace

std::size_t RemoveStaleTemporaries(const fs::path& destination)
{
    const fs::path dir = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    const std::string base = TempBase(destination);
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) {
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name.size() != base.size() + 6 || name.substr(0, base.size()) != base ||
            !IsTempSuffix(name.substr(base.size()))) {
            continue;
        }
        struct stat st
        {
        };
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && ::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    return removed;
}

AtomicFile::AtomicFile(const fs::path& target, Temporary prefer) : m_target(target), m_destination(target)
{
    // Writing through a symbolic link replaces the file it names, not the link.
    // Links to links are followed to the end (as far as the system itself would follow them). The
    // rename resolves the link here, not in the kernel, so the kernel's protected_symlinks cannot stop a
    // link another user planted in a shared folder such as /tmp: such a link is not followed.
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(m_destination, ec); ++depth) {
        struct stat link
        {
        };
        struct stat folder
        {
        };
        const fs::path parent = m_destination.parent_path().empty() ? fs::path(".") : m_destination.parent_path();
        if (::lstat(m_destination.c_str(), &link) == 0 && ::stat(parent.c_str(), &folder) == 0 &&
            link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
            Fail("\"" + m_destination.string() +
                 "\" is a symbolic link of another user in a folder that user does not own: it is not followed. "
                 "Nothing was written.");
        }
        const fs::path linked = fs::read_symlink(m_destination, ec);
        if (ec) {
            break;
        }
        m_destination = linked.is_absolute() ? linked : m_destination.parent_path() / linked;
    }
    // Only a regular file is ever replaced: the rename would put a file in the place of a device such
    // as /dev/null, a FIFO or a socket.
    struct stat existing
    {
    };
    if (::lstat(m_destination.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            Fail(EISDIR);
        }
        Fail("It is not a regular file (a device, FIFO or socket) and is never replaced. Nothing was written.");
    }
    // A file the user may not write (read-only, say) is not replaced behind their back by the rename.
    if (::access(m_destination.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        Fail(errno);
    }
    m_dir = m_destination.parent_path().empty() ? fs::path(".") : m_destination.parent_path();
    // The new file is made beside the old one and renamed over it, so the folder must be writable
    // even when the file itself is.
    if (::access(m_dir.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        Fail("The folder \"" + m_dir.string() +
             "\" is not writable: a save writes the new file there and renames it over the old one. "
             "Nothing was written.");
    }
    RemoveStaleTemporaries(m_destination);

    if (prefer == Temporary::Unnamed) {
        m_fd = ::open(m_dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            Fail(errno);
        }
    }
    if (m_fd < 0) {
        std::string name = TempPattern() + "XXXXXX";
        // Known to the signal handler from right after its creation until it is renamed or removed.
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) {
            Fail(errno);
        }
        m_tempName = name;
        ClaimSlot(m_tempName);
    }
    // An existing file keeps its owner, group and permissions (the owner and group where this user
    // may set them); a new one is readable by its owner only.
    struct stat old
    {
    };
    if (::stat(m_destination.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(m_fd, static_cast<uid_t>(-1), old.st_gid);
        }
        ::fchmod(m_fd, old.st_mode & 07777);
    }
}

AtomicFile::~AtomicFile()
{
    Discard();
}

std::string AtomicFile::TempPattern() const
{
    return (m_dir / TempBase(m_destination)).string();
}

void AtomicFile::Discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempName.empty()) {
        ::unlink(m_tempName.c_str());
        ReleaseSlot(m_tempName);
        m_tempName.clear();
    }
}

void AtomicFile::Fail(int err)
{
    Discard();
    ThrowFileError(FileAction::Create, m_target, err);
}

void AtomicFile::Fail(std::string_view reason)
{
    Discard();
    ThrowFileError(FileAction::Create, m_target, reason);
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
    if (m_tempName.empty()) {
        // The unnamed file gets a name only now, just before the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        std::mt19937 random(std::random_device{}());
        constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; m_tempName.empty(); ++attempt) {
            std::string name = TempPattern();
            for (int i = 0; i < 6; ++i) {
                name += kChars[random() % kChars.size()];
            }
            ClaimSlot(name);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_tempName = name;
            } else {
                const int err = errno;
                ReleaseSlot(name);
                if (err != EEXIST || attempt > 100) {
                    Fail(err);
                }
            }
        }
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        Fail(errno);
    }
    if (::rename(m_tempName.c_str(), m_destination.c_str()) != 0) {
        Fail(errno);
    }
    ReleaseSlot(m_tempName);
    m_tempName.clear();
    // Make the rename itself durable; the data is already safe, so a failure here changes nothing.
    const int dirFd = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace kvf::core
