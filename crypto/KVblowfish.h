#pragma once

// Blowfish: 64-bit block, 16 rounds, keys of 8 to 448 bits. Blocks are read as two big-endian halves.

#include "crypto/KVblockciphers.h"

namespace kvf::crypto {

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

    // The modes of the base, instantiated with the inlined block transform (same results, no call per block).
    void CbcEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void CbcDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void Cfb8Encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void Cfb8Decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void CfbBlockEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void CfbBlockDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void OfbEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void OfbDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void CtrEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void CtrDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;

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
    std::uint64_t Encrypt64(std::uint64_t block) const noexcept;
    std::uint64_t Decrypt64(std::uint64_t block) const noexcept;
    struct Forward; // block functions handed to the mode templates
    struct Backward;

    std::array<std::uint32_t, 1024> m_sbox{}; // S0 at 0, S1 at 256, S2 at 512, S3 at 768
    std::array<std::uint32_t, 18> m_parray{};
};

} // namespace kvf::crypto
