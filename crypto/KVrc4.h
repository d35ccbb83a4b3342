#pragma once

// RC4 stream cipher. Unlike the textbook generator, the indices i and j restart at 0 on every
// EncryptBytes/DecryptBytes call while the permutation runs on; files written this way depend on it, so a
// message must be decrypted in the same split into calls as it was encrypted.

#include "crypto/KVcrypt.h"

#include <array>

namespace kvf::crypto {

class TKV_rc4 final : public TKV_cipher
{
public:
    static constexpr std::int32_t Id = 19;
    static constexpr std::string_view Algorithm = "RC4";
    static constexpr std::int32_t MaxKeySize = 2048;
    static bool CheckVectors();

    TKV_rc4();
    ~TKV_rc4() override;

    const TKV_cipherinfo& Info() const noexcept override;

    void InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits,
                 const std::uint8_t* initialChain = nullptr) override;
    void Wipe() noexcept override;
    // Restores the permutation of right after the key schedule; the key is not checked.
    void ResetChain() override;
    void EncryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void DecryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;

private:
    void Crypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

    std::array<std::uint8_t, 256> m_rc4State{};
    std::array<std::uint8_t, 256> m_rc4SavedState{};
};

} // namespace kvf::crypto
