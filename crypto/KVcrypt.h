#pragma once

// Cipher and hash bases shared by every algorithm of the library.
//
// A cipher is keyed with InitKey (raw key bytes) or InitKeyFromText (a key text hashed by a hash class),
// used for any number of encrypt/decrypt calls whose chaining state runs on from call to call, and erased
// with Wipe; the destructor wipes as well. Class-level values (Id, Algorithm, MaxKeySize, HashSize ...) are
// static constants, readable as TKV_blowfish::MaxKeySize without an object; Info()/HashClass() give the
// same values through a base reference.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvf::crypto {

class EKV_cipher : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class EKV_hash : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Chaining mode of a block cipher: one byte whose values are fixed, so a stored mode always reads back the same.
enum TKV_ciphermode : std::uint8_t {
    cmCBC = 0,
    cmCFB8bit = 1,
    cmCFBblock = 2,
    cmOFB = 3,
    cmCTR = 4,
};

// Byte stream for EncryptCopy/DecryptCopy. Read returns the count read (0 at the end); Write returns the
// count written and may throw on error.
class TKV_stream
{
public:
    virtual ~TKV_stream() = default;
    virtual std::size_t Read(std::span<std::uint8_t> buf) = 0;
    virtual std::size_t Write(std::span<const std::uint8_t> buf) = 0;
};

class TKV_hash;

// Descriptor of a hash class: its values and a factory, so a hash can be chosen without an instance.
struct TKV_hashclass
{
    std::int32_t Id;
    std::string_view Algorithm;
    std::int32_t HashSize; // bits of the digest
    std::unique_ptr<TKV_hash> (*Create)();
    bool (*CheckVectors)();
};

class TKV_hash
{
public:
    static constexpr std::int32_t Id = -1;
    static constexpr std::string_view Algorithm{};
    static constexpr std::int32_t HashSize = -1;
    static bool CheckVectors() { return false; }
    static const TKV_hashclass& Class();

    TKV_hash() = default;
    TKV_hash(const TKV_hash&) = delete;
    TKV_hash& operator=(const TKV_hash&) = delete;
    virtual ~TKV_hash();

    // The descriptor of this object's own class.
    virtual const TKV_hashclass& HashClass() const noexcept;

    // Wipes, loads the initial state and becomes initialised.
    virtual void Start();
    // Pads, writes HashSize / 8 bytes of digest into `digest`, then wipes. The buffer must be large enough.
    virtual void Finish(std::span<std::uint8_t> digest);
    // Zeroes all state; the object is no longer initialised.
    virtual void Wipe() noexcept;
    virtual void Absorb(std::span<const std::uint8_t> data);
    // Absorbs the characters of the text as single bytes, no terminator.
    void AbsorbText(std::string_view text);

    bool Initialized() const noexcept { return m_initialized; }

protected:
    bool m_initialized = false;
};

// Class-level values of a cipher, reachable through a base reference.
struct TKV_cipherinfo
{
    std::int32_t Id;
    std::string_view Algorithm;
    std::int32_t MaxKeySize; // bits
    std::int32_t BlockSize;  // bits; 0 for stream ciphers, which have none
};

class TKV_cipher
{
public:
    static constexpr std::int32_t Id = -1;
    static constexpr std::string_view Algorithm{};
    static constexpr std::int32_t MaxKeySize = -1;
    static bool CheckVectors() { return false; }

    TKV_cipher() = default;
    TKV_cipher(const TKV_cipher&) = delete;
    TKV_cipher& operator=(const TKV_cipher&) = delete;
    virtual ~TKV_cipher();

    virtual const TKV_cipherinfo& Info() const noexcept;

    // Keys the cipher with the first keySizeBits / 8 bytes of `key`. The size must be positive, a multiple
    // of 4, at least one whole byte and at most MaxKeySize, else EKV_cipher "Invalid key size" (the object
    // is left wiped). A block cipher takes an optional initial chaining block (8 bytes); without one it
    // uses the encryption of the zero block. Stream ciphers ignore it.
    virtual void InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits,
                         const std::uint8_t* initialChain = nullptr);
    // Keys the cipher with the digest of keyText under the given hash class, cut to MaxKeySize bits.
    void InitKeyFromText(std::string_view keyText, const TKV_hashclass& hashClass);

    virtual void Wipe() noexcept;
    virtual void ResetChain();
    // Length is in.size(); out must hold at least that many bytes; in and out may be the same buffer.
    virtual void EncryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void DecryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    // Encrypts the bytes of the text and returns them as one line of Base64.
    virtual std::string EncryptText(std::string_view plain);
    // Decodes the Base64 text (leniently) and decrypts it; the result may hold any byte values.
    virtual std::string DecryptText(std::string_view encoded);

    // Encrypts `length` bytes from the source's current position to the destination through one 8192-byte
    // buffer, encrypted in place; no header, no padding. Returns the number of bytes read.
    std::uint64_t EncryptCopy(TKV_stream& source, TKV_stream& dest, std::uint64_t length);
    std::uint64_t DecryptCopy(TKV_stream& source, TKV_stream& dest, std::uint64_t length);

    bool Initialized() const noexcept { return m_initialized; }

protected:
    // The size check every InitKey starts with: wipes and throws on a refused size, sets Initialized on an
    // accepted one. An InitKey that passes it must overwrite all of the object's key state.
    void CheckKeySize(std::span<const std::uint8_t> key, std::uint32_t keySizeBits);

    bool m_initialized = false;

private:
    std::uint64_t CopyThrough(TKV_stream& source, TKV_stream& dest, std::uint64_t length, bool encrypt);
};

} // namespace kvf::crypto
