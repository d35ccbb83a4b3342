/*
 * Encrypts or decrypts one whole file by streaming it through the Blowfish cipher. A buffered
 * reader over the source descriptor feeds a pass-through reader that reports progress, and the
 * cipher's copy call writes into a buffered writer over an AtomicFile. TransformFile opens the
 * source first and refuses a destination that is the same file, or a source whose size of 0 hides
 * content. It then copies exactly st_size bytes, flushes the writer and only then commits the
 * AtomicFile, which is what makes the result appear as the destination.
 */
#include "tools/FileContainer.h"

#include "core/AtomicFile.h"
#include "core/ReadFile.h"
#include "core/Secure.h"
#include "crypto/KVblowfish.h"
#include "crypto/KVsha512.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::tools {
namespace {

namespace fs = std::filesystem;

// Large enough that system calls cost little next to the cipher, small enough to keep memory flat.
constexpr std::size_t kIoBuffer = 256 * 1024;

class SourceStream final : public crypto::TKV_stream
{
public:
    // OpenRegularFile is relied on to refuse anything but a regular file; if fstat then fails, the
    // descriptor is closed here, because the destructor never runs for a constructor that throws.
    explicit SourceStream(const fs::path& path) : m_path(path), m_buffer(kIoBuffer)
    {
        // The length to process comes from the file's size, which only a regular file has.
        m_fd = core::OpenRegularFile(path);
        if (::fstat(m_fd, &m_stat) != 0) {
            const int err = errno;
            ::close(m_fd);
            core::ThrowFileError(core::FileAction::Open, path, err);
        }
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~SourceStream() override { ::close(m_fd); }
    SourceStream(const SourceStream&) = delete;
    SourceStream& operator=(const SourceStream&) = delete;

    const struct stat& Stat() const { return m_stat; }

    // Whether a read finds data; what it read is read again by the next Read.
    bool HoldsData() { return m_pos < m_end || (!m_eof && Fill()); }

    // Copies from the buffer and refills it whenever it is drained, until out is full or the file
    // ends, so a short count means end of file; e.g. 600 KiB asked of a large file takes 256 + 256
    // + 88 KiB over three fills.
    std::size_t Read(std::span<std::uint8_t> out) override
    {
        std::size_t done = 0;
        while (done < out.size()) {
            if (m_pos == m_end) {
                if (m_eof || !Fill()) {
                    break;
                }
            }
            const std::size_t n = std::min(out.size() - done, m_end - m_pos);
            std::memcpy(out.data() + done, m_buffer.data() + m_pos, n);
            m_pos += n;
            done += n;
        }
        return done;
    }

    std::size_t Write(std::span<const std::uint8_t>) override
    {
        core::ThrowFileError(core::FileAction::Write, m_path, EBADF);
    }

private:
    // A read cut short by a signal is retried and any other error throws; a read of 0 sets m_eof,
    // so later calls to Read and HoldsData stop without reading again.
    bool Fill()
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                core::ThrowFileError(core::FileAction::Read, m_path, errno);
            }
            m_pos = 0;
            m_end = static_cast<std::size_t>(n);
            m_eof = n == 0;
            return n > 0;
        }
    }

    fs::path m_path;
    core::SecureBytes m_buffer; // plain text when encrypting
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    int m_fd = -1;
    struct stat m_stat
    {
    };
};

class DestinationStream final : public crypto::TKV_stream
{
public:
    explicit DestinationStream(core::AtomicFile& file) : m_file(file) { m_buffer.reserve(kIoBuffer); }

    std::size_t Read(std::span<std::uint8_t>) override { return 0; }

    // Bytes that would overflow the buffer first push out what it holds, so output order is kept,
    // and a chunk of kIoBuffer or more then goes straight to the file; e.g. 200 KiB held plus 100
    // KiB arriving flushes the 200 and buffers the 100.
    std::size_t Write(std::span<const std::uint8_t> bytes) override
    {
        if (m_buffer.size() + bytes.size() > kIoBuffer) {
            Flush();
        }
        if (bytes.size() >= kIoBuffer) {
            m_file.Write(std::as_bytes(bytes));
        } else {
            m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
        }
        return bytes.size();
    }

    void Flush()
    {
        m_file.Write(std::as_bytes(std::span(m_buffer)));
        m_buffer.clear();
    }

private:
    core::AtomicFile& m_file;
    core::SecureBytes m_buffer; // plain text when encrypting
};

// Passes reads through, reporting the count done every kProgressStep bytes and at the end.
class ProgressSource final : public crypto::TKV_stream
{
public:
    // The report at construction shows 0 of total before any byte is read; progress is held by
    // reference, so the caller's function must outlive this object.
    ProgressSource(crypto::TKV_stream& source, std::uint64_t total, const ContainerProgress& progress)
        : m_source(source), m_total(total), m_progress(progress)
    {
        Report();
    }

    // Reports after each further 1 MiB and once at the end (a read of 0 or total reached) unless
    // that count was just reported; e.g. reads of 256 KiB on a 1.5 MiB file report 0, 1 MiB and
    // 1.5 MiB, and the final read of 0 adds none.
    std::size_t Read(std::span<std::uint8_t> out) override
    {
        const std::size_t n = m_source.Read(out);
        m_done += n;
        const bool last = n == 0 || m_done >= m_total;
        if (m_done - m_reported >= kProgressStep || (last && m_done != m_reported)) {
            Report();
        }
        return n;
    }

    std::size_t Write(std::span<const std::uint8_t> bytes) override { return m_source.Write(bytes); }

private:
    static constexpr std::uint64_t kProgressStep = 1024 * 1024;

    void Report()
    {
        m_reported = m_done;
        if (m_progress) {
            m_progress(m_done, m_total);
        }
    }

    crypto::TKV_stream& m_source;
    std::uint64_t m_total;
    const ContainerProgress& m_progress;
    std::uint64_t m_done = 0;
    std::uint64_t m_reported = 0;
};

// Same file: same device and inode, however it is named (other path, hard or symbolic link).
bool IsSameFile(const struct stat& source, const fs::path& destination)
{
    struct stat st
    {
    };
    // A destination that does not exist yet makes stat fail, which counts as a different file.
    return ::stat(destination.c_str(), &st) == 0 && st.st_dev == source.st_dev && st.st_ino == source.st_ino;
}

} // namespace

std::uint64_t TransformFile(ContainerDirection direction, const fs::path& source, const fs::path& destination,
                            std::string_view key, const ContainerProgress& progress)
{
    // Opening the source comes first, so a missing or unreadable source throws before any
    // destination file is created.
    SourceStream in(source);
    if (IsSameFile(in.Stat(), destination)) {
        core::ThrowFileError(core::FileAction::Create, destination, "It is the source file itself");
    }
    const auto length = static_cast<std::uint64_t>(in.Stat().st_size);
    // HoldsData reads ahead without consuming; for a truly empty file it meets end of file and the
    // copy goes ahead with length 0.
    if (length == 0 && in.HoldsData()) {
        // Files under /proc and /sys report no size: their output would be empty, not their content.
        core::ThrowFileError(core::FileAction::Open, source,
                             "It reports a size of 0 but holds data (a special file such as those under /proc); "
                             "copy it to an ordinary file first");
    }
    std::uint64_t done = 0;
    try {
        // Only cipher errors are converted below; file errors and exceptions thrown by the
        // progress callback pass through as they are.
        core::AtomicFile file(destination);
        DestinationStream out(file);
        crypto::TKV_blowfish cipher; // chaining mode stays at its default, CBC
        cipher.InitKeyFromText(key, crypto::TKV_sha512::Class());
        ProgressSource counted(in, length, progress);
        done = direction == ContainerDirection::Encrypt ? cipher.EncryptCopy(counted, out, length)
                                                        : cipher.DecryptCopy(counted, out, length);
        cipher.Wipe();
        // A count below length means the source gave fewer bytes than its recorded size.
        if (done != length) {
            core::ThrowFileError(core::FileAction::Read, source, "The file shrank while it was read");
        }
        // The bytes still buffered must reach the file before Commit, or the committed file would
        // lack its tail.
        out.Flush();
        file.Commit();
    } catch (const crypto::EKV_cipher& e) {
        throw ContainerError(e.what());
    }
    return done;
}

} // namespace kvf::tools
