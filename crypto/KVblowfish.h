#pragma once

// Blowfish: 64-bit block, 16 rounds, keys of 8 to 448 bits. Blocks are read as two big-endian halves.

#include "crypto/KVblockciphers.h"

class TKV_blowfish final : public TKV_blockcipher64
{
public:
    static constexpr std::int32_t Id = 5;
    static constexpr std::string_view Algorithm = "Blowfish";
    static constexpr std::int32_t MaxKeySize = 448;
    static constexpr std::int32_t BlockSize = 64;
    // Known-answer check against published vectors.
    static bool CheckVectors();

    TKV_blowfish();
    ~TKV_blowfish() override;

    const TKV_cipherinfo& Info() const noexcept override;

    void Wipe() noexcept override;
    void EncryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const override;
    void DecryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const override;

    // The key tables, for inspection (S0 to S3 in order, then P0 to P17).
    std::span<const std::uint32_t, 1024> SBox() const noexcept { return m_sbox; }
    std::span<const std::uint32_t, 18> PArray() const noexcept { return m_parray; }

protected:
    void ExpandKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits) override;
    std::uint64_t EncryptWord(std::uint64_t block) const noexcept override;
    std::uint64_t DecryptWord(std::uint64_t block) const noexcept override;

private:
    void EncryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept;
    void DecryptHalves(std::uint32_t& left, std::uint32_t& right) const noexcept;

    std::array<std::uint32_t, 1024> m_sbox{}; // S0 at 0, S1 at 256, S2 at 512, S3 at 768
    std::array<std::uint32_t, 18> m_parray{};
};
