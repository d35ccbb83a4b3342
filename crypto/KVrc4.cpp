/*
 * Implements RC4 as a TKV_cipher. InitKey runs the key schedule and keeps a copy of the resulting
 * permutation, which ResetChain copies back. Encryption and decryption share Crypt, because XOR
 * with the same keystream undoes itself. Wipe overwrites both permutations with 0xFF before the
 * base class wipes its own state.
 */
#include "crypto/KVrc4.h"

#include "core/Secure.h"
#include "crypto/KVconst.h"

#include <utility>

namespace kvf::crypto {

TKV_rc4::TKV_rc4()
{
    TKV_rc4::Wipe();
}

TKV_rc4::~TKV_rc4()
{
    TKV_rc4::Wipe();
}

const TKV_cipherinfo& TKV_rc4::Info() const noexcept
{
    static constexpr TKV_cipherinfo info{Id, Algorithm, MaxKeySize, 0};
    return info;
}

// Encrypting zero bytes makes the output the keystream itself. ResetChain rewinds the permutation,
// so decryption draws the same keystream; without it, the round trip would fail.
bool TKV_rc4::CheckVectors()
{
    // 40-bit key 0x0102030405 (RFC 6229): the first five keystream bytes are B2 39 63 05 F0.
    static constexpr std::array<std::uint8_t, 5> kKey = {0x01, 0x02, 0x03, 0x04, 0x05};
    static constexpr std::array<std::uint8_t, 5> kPlain = {0x00, 0x00, 0x00, 0x00, 0x00};
    static constexpr std::array<std::uint8_t, 5> kCipher = {0xB2, 0x39, 0x63, 0x05, 0xF0};
    TKV_rc4 cipher;
    std::array<std::uint8_t, 5> block{};
    cipher.InitKey(kKey, 40);
    cipher.EncryptBytes(kPlain, block);
    bool ok = block == kCipher;
    cipher.ResetChain();
    cipher.DecryptBytes(block, block);
    ok = ok && block == kPlain;
    cipher.Wipe();
    return ok;
}

void TKV_rc4::InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits, const std::uint8_t*)
{
    CheckKeySize(key, keySizeBits);
    // The key is read cyclically over the 256 schedule steps: a 5-byte key supplies bytes 0 to 4,
    // then 0 to 4 again, and so on.
    const std::size_t n = keySizeBits / 8;
    for (std::size_t i = 0; i < 256; ++i) {
        m_rc4State[i] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        // The uint8_t cast keeps j in 0..255, so it always indexes inside the 256-entry table.
        j = static_cast<std::uint8_t>(j + m_rc4State[i] + key[i % n]);
        std::swap(m_rc4State[i], m_rc4State[j]);
    }
    // This snapshot is the only source ResetChain restores from.
    m_rc4SavedState = m_rc4State;
}

void TKV_rc4::Wipe() noexcept
{
    core::SecureFill(std::span<std::uint8_t>(m_rc4SavedState), std::uint8_t{0xFF});
    core::SecureFill(std::span<std::uint8_t>(m_rc4State), std::uint8_t{0xFF});
    TKV_cipher::Wipe();
}

void TKV_rc4::ResetChain()
{
    m_rc4State = m_rc4SavedState;
}

void TKV_rc4::Crypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    if (!m_initialized) {
        throw EKV_cipher(KV_msgCipherNotInitialized);
    }
    if (out.size() < in.size()) {
        throw EKV_cipher("Output buffer too small");
    }
    std::uint8_t* s = m_rc4State.data();
    std::uint8_t i = 0;
    std::uint8_t j = 0;
    // The swaps change the permutation in m_rc4State itself, so the next call continues from the
    // permutation this call leaves behind.
    for (std::size_t k = 0; k < in.size(); ++k) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        // The sum of the two entries wraps modulo 256 through the cast: for example, 200 + 100
        // selects entry 44.
        out[k] = in[k] ^ s[static_cast<std::uint8_t>(s[i] + s[j])];
    }
}

void TKV_rc4::EncryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    Crypt(in, out);
}

void TKV_rc4::DecryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    Crypt(in, out);
}

} // namespace kvf::crypto
