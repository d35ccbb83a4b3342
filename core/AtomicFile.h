#pragma once
// A file replaced all at once. The new content goes to an unnamed temporary file in the target's
// folder (O_TMPFILE), is flushed to disk, given a name and renamed over the target: a kill at any
// moment leaves the target as it was and nothing beside it. Where the file system has no unnamed
// files, a named temporary ".NAME.kvf-tmp-XXXXXX" is used instead and removed on failure and when
// SIGINT, SIGTERM or SIGHUP ends the process; one left by a SIGKILL is removed by the next save there.
// An existing target keeps its mode, and its owner and group where the user may set them.
// Only a regular file (or none) is replaced: a device, FIFO, socket or folder at the target is refused,
// and so is a symbolic link owned by neither the user nor the owner of the link's folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kvf::core {

class AtomicFile
{
public:
    enum class Temporary { Unnamed, Named };

    // Throws UserError "Cannot create file "target". reason" (and so does every member below); a
    // folder the user cannot write to is named in the reason. prefer: Named forces the fallback (tests).
    explicit AtomicFile(const std::filesystem::path& target, Temporary prefer = Temporary::Unnamed);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::span<const std::byte> bytes);
    void Write(std::string_view bytes) { Write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }
    // fsync, name, rename over the target.
    void Commit();

    // The file the rename replaces: the target itself, or the file a symbolic link target names.
    const std::filesystem::path& Destination() const { return m_destination; }
    Temporary Kind() const { return m_tempName.empty() ? Temporary::Unnamed : Temporary::Named; }

private:
    [[noreturn]] void Fail(int err);
    [[noreturn]] void Fail(std::string_view reason);
    void Discard() noexcept;
    std::string TempPattern() const;

    std::filesystem::path m_target;
    std::filesystem::path m_destination;
    std::filesystem::path m_dir;
    std::string m_tempName; // the named temporary, while one exists
    int m_fd = -1;
    std::uint64_t m_written = 0;
    std::uint64_t m_flushed = 0; // written out early up to here
    static constexpr std::uint64_t kWritebackChunk = 8 * 1024 * 1024;
};

// Removes the named temporaries of earlier saves of target that were killed before they finished:
// ".NAME.kvf-tmp-XXXXXX" regular files of this user beside it. Returns how many were removed.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& destination);

} // namespace kvf::core
