#pragma once
// A file replaced all at once: the new content goes to a temporary file in the target's folder, is
// flushed to disk and then renamed over the target. Until Commit() succeeds the target is untouched,
// and a temporary file that was not committed is removed.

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
    // Throws UserError "Cannot create file "target". reason" (and so does every member below).
    explicit AtomicFile(const std::filesystem::path& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::span<const std::byte> bytes);
    void Write(std::string_view bytes) { Write(std::as_bytes(std::span(bytes.data(), bytes.size()))); }
    // fsync, close, rename over the target.
    void Commit();

    // The file the rename replaces: the target itself, or the file a symbolic link target names.
    const std::filesystem::path& Destination() const { return m_destination; }

private:
    [[noreturn]] void Fail(int err);

    std::filesystem::path m_target;
    std::filesystem::path m_destination;
    std::string m_tempName;
    int m_fd = -1;
    std::uint64_t m_written = 0;
    std::uint64_t m_flushed = 0; // written out early up to here
    static constexpr std::uint64_t kWritebackChunk = 8 * 1024 * 1024;
};

} // namespace kvf::core
