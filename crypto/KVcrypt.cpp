/*
 * Implements the shared behaviour of the hash and cipher bases: the base hash does nothing and its
 * descriptor has no usable size, while the base cipher validates key sizes, derives a key from
 * text through a hash class, and routes text and streams through the virtual
 * EncryptBytes/DecryptBytes that each algorithm supplies. Key-dependent temporary buffers are
 * erased by WipeOnExit when their scope ends, exceptions included. Initialized is set by
 * CheckKeySize and cleared by Wipe and the destructor.
 */
#include "crypto/KVcrypt.h"

#include "core/Secure.h"
#include "crypto/KVbase64.h"
#include "crypto/KVconst.h"

#include <algorithm>
#include <vector>

namespace kvf::crypto {

namespace {

// Views the characters as unsigned bytes without copying; the span is valid only while the text
// is.
std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<std::uint8_t> AsBytes(std::string& text) noexcept
{
    return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

// Erases a heap buffer of key-dependent bytes when the scope ends, however it ends.
class WipeOnExit
{
public:
    WipeOnExit(std::span<std::uint8_t> data, std::uint8_t value) : m_data(data), m_value(value) {}
    // Copying is deleted so exactly one destructor erases the buffer.
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { core::SecureFill(m_data, m_value); }

private:
    std::span<std::uint8_t> m_data;
    std::uint8_t m_value;
};

} // namespace

// ---- TKV_hash ----

TKV_hash::~TKV_hash() = default;

const TKV_hashclass& TKV_hash::Class()
{
    // Built once on first call; the factory yields a base hash whose methods do nothing, and its
    // HashSize of -1 makes InitKeyFromText refuse this descriptor.
    static const TKV_hashclass info{Id, Algorithm, HashSize, [] { return std::make_unique<TKV_hash>(); },
                                    &TKV_hash::CheckVectors};
    return info;
}

const TKV_hashclass& TKV_hash::HashClass() const noexcept
{
    return Class();
}

void TKV_hash::Start() {}

void TKV_hash::Finish(std::span<std::uint8_t>) {}

void TKV_hash::Wipe() noexcept {}

void TKV_hash::Absorb(std::span<const std::uint8_t>) {}

void TKV_hash::AbsorbText(std::string_view text)
{
    Absorb(AsBytes(text));
}

// ---- TKV_cipher ----

TKV_cipher::~TKV_cipher()
{
    m_initialized = false;
}

const TKV_cipherinfo& TKV_cipher::Info() const noexcept
{
    static constexpr TKV_cipherinfo info{Id, Algorithm, MaxKeySize, 0};
    return info;
}

void TKV_cipher::CheckKeySize(std::span<const std::uint8_t> key, std::uint32_t keySizeBits)
{
    // The base class reports MaxKeySize -1, so maxBits > 0 fails and the base refuses every size;
    // a derived Info() supplies the real limit. For a 448-bit maximum, 12 bits passes (a multiple
    // of 4 with one key byte), 450 fails, and 448 needs at least 56 key bytes.
    const std::int32_t maxBits = Info().MaxKeySize;
    // A 4-bit key passes the multiple-of-4 rule but leaves no whole byte to key with, so it is refused.
    const bool valid = keySizeBits >= 8 && keySizeBits % 4 == 0 && maxBits > 0 &&
                       keySizeBits <= static_cast<std::uint32_t>(maxBits) && key.size() >= keySizeBits / 8;
    if (!valid) {
        // A refused size leaves no trace of an earlier key.
        Wipe();
        throw EKV_cipher(KV_msgInvalidKeySize);
    }
    // An accepted size needs no wipe first: every InitKey overwrites all key state it holds.
    m_initialized = true;
}

void TKV_cipher::InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits, const std::uint8_t*)
{
    CheckKeySize(key, keySizeBits);
}

void TKV_cipher::InitKeyFromText(std::string_view keyText, const TKV_hashclass& hashClass)
{
    if (m_initialized) {
        Wipe();
    }
    try {
        // A hash class without a digest size or factory is reported with the same message as an
        // allocation failure.
        if (hashClass.HashSize <= 0 || hashClass.Create == nullptr) {
            throw EKV_cipher(KV_msgDigestAllocation);
        }
        std::vector<std::uint8_t> digest(static_cast<std::size_t>(hashClass.HashSize) / 8);
        const WipeOnExit wipeDigest(digest, 0xFF);
        {
            // The hash object lives only in this block, so it is destroyed before InitKey runs.
            const std::unique_ptr<TKV_hash> hash = hashClass.Create();
            hash->Start();
            hash->AbsorbText(keyText);
            hash->Finish(digest);
        }
        const std::int32_t maxBits = Info().MaxKeySize;
        // The digest is cut to the cipher's limit: a 512-bit digest keys a 448-bit cipher with its
        // first 56 bytes, while a 128-bit digest is used whole.
        const auto bits = static_cast<std::uint32_t>(std::min(maxBits, hashClass.HashSize));
        InitKey(digest, bits, nullptr);
    } catch (...) {
        throw EKV_cipher(KV_msgDigestAllocation);
    }
}

void TKV_cipher::Wipe() noexcept
{
    m_initialized = false;
}

void TKV_cipher::ResetChain() {}

void TKV_cipher::EncryptBytes(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}

void TKV_cipher::DecryptBytes(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}

std::string TKV_cipher::EncryptText(std::string_view plain)
{
    // EncryptBytes works in place on this copy, and the copy is erased once it has been encoded.
    std::string buffer(plain);
    EncryptBytes(AsBytes(buffer), AsBytes(buffer));
    std::string result = Base64EncodeText(buffer);
    core::SecureFill(AsBytes(buffer), std::uint8_t{0});
    return result;
}

std::string TKV_cipher::DecryptText(std::string_view encoded)
{
    std::string buffer = Base64DecodeText(encoded);
    DecryptBytes(AsBytes(buffer), AsBytes(buffer));
    return buffer;
}

std::uint64_t TKV_cipher::EncryptCopy(TKV_stream& source, TKV_stream& dest, std::uint64_t length)
{
    return CopyThrough(source, dest, length, true);
}

std::uint64_t TKV_cipher::DecryptCopy(TKV_stream& source, TKV_stream& dest, std::uint64_t length)
{
    return CopyThrough(source, dest, length, false);
}

std::uint64_t TKV_cipher::CopyThrough(TKV_stream& source, TKV_stream& dest, std::uint64_t length, bool encrypt)
{
    constexpr std::size_t kChunk = 8192;
    std::vector<std::uint8_t> buffer(kChunk);
    const WipeOnExit wipeBuffer(buffer, 0);
    std::uint64_t total = 0;
    bool atEnd = false;
    // Stops when length bytes are read or the source reports its end; total counts bytes read,
    // which are also the bytes written.
    while (total < length && !atEnd) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, length - total));
        // Fill the whole chunk unless the source ends: a short read in the middle must not become a
        // trailing partial block, or the chunks would no longer decrypt with a different read pattern.
        std::size_t got = 0;
        while (got < want) {
            const std::size_t m = source.Read(std::span(buffer).subspan(got, want - got));
            if (m == 0) {
                atEnd = true;
                break;
            }
            // min caps a reported count larger than requested, so got never passes want.
            got += std::min(m, want - got);
        }
        if (got == 0) {
            break;
        }
        total += got;
        const std::span<std::uint8_t> chunk(buffer.data(), got);
        if (encrypt) {
            EncryptBytes(chunk, chunk);
        } else {
            DecryptBytes(chunk, chunk);
        }
        std::size_t written = 0;
        while (written < got) {
            const std::size_t w = dest.Write(chunk.subspan(written));
            if (w == 0) {
                // A zero-byte write counts as failure, since the loop would otherwise never end.
                throw EKV_cipher(KV_msgStreamWrite);
            }
            written += std::min(w, got - written);
        }
    }
    return total;
}

} // namespace kvf::crypto
