#pragma once

// Block cipher bases: the CipherMode dispatch and the 64-bit chaining modes.
//
// CipherMode is a public field: set it before EncryptBytes/DecryptBytes (default cmCBC). The text
// operations always use 8-bit CFB, whatever CipherMode says. No mode pads: output length equals input
// length, and a trailing partial block is XORed with E(C).

#include "crypto/KVcrypt.h"

#include <array>

namespace kvf::crypto {

using TKV_block64 = std::array<std::uint8_t, 8>;

class EKV_blockcipher : public EKV_cipher
{
public:
    using EKV_cipher::EKV_cipher;
};

class TKV_blockcipher : public TKV_cipher
{
public:
    static constexpr std::int32_t BlockSize = -1;

    TKV_blockcipher() = default;
    ~TKV_blockcipher() override;

    const TKV_cipherinfo& Info() const noexcept override;

    void EncryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    void DecryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override;
    std::string EncryptText(std::string_view plain) override;
    std::string DecryptText(std::string_view encoded) override;

    virtual void SetChainBlock(const TKV_block64& block);
    virtual void GetChainBlock(TKV_block64& block) const;
    virtual void EncryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const;
    virtual void DecryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const;

    // The modes. Each takes in.size() bytes; out must be at least as long; in-place use is allowed.
    virtual void CbcEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void CbcDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void Cfb8Encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void Cfb8Decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void CfbBlockEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void CfbBlockDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void OfbEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void OfbDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void CtrEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    virtual void CtrDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

    TKV_ciphermode CipherMode = cmCBC;

protected:
    virtual void ExpandKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits);
};

class TKV_blockcipher64 : public TKV_blockcipher
{
public:
    static constexpr std::int32_t BlockSize = 64;

    TKV_blockcipher64();
    ~TKV_blockcipher64() override;

    const TKV_cipherinfo& Info() const noexcept override;

    void InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits,
                 const std::uint8_t* initialChain = nullptr) override;
    void Wipe() noexcept override;
    void ResetChain() override;
    void SetChainBlock(const TKV_block64& block) override;
    void GetChainBlock(TKV_block64& block) const override;
    void EncryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const override;
    void DecryptBlock(std::span<const std::uint8_t, 8> in, std::span<std::uint8_t, 8> out) const override;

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

protected:
    // One block with the eight bytes read as a big-endian 64-bit number. The modes run on these so a
    // cipher can keep its block in registers; the defaults go through EncryptBlock/DecryptBlock.
    // Neither checks the key: callers have done so.
    virtual std::uint64_t EncryptWord(std::uint64_t block) const noexcept;
    virtual std::uint64_t DecryptWord(std::uint64_t block) const noexcept;

    // Throws EKV_blockcipher "Cipher not initialized" on an unkeyed object.
    void CheckInitialized() const;

    // Checks the key and the buffers, then runs body(in, out, length, chain) on a register copy of Chain.
    template <typename Body> void RunMode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, Body body)
    {
        CheckInitialized();
        CheckBuffers(in.size(), out.size());
        std::uint64_t chain = m_chain;
        body(in.data(), out.data(), in.size(), chain);
        m_chain = chain;
    }

private:
    static void CheckBuffers(std::size_t inSize, std::size_t outSize);

    // InitialChain and Chain, each as its eight bytes read big-endian.
    std::uint64_t m_initialChain = ~std::uint64_t{0};
    std::uint64_t m_chain = ~std::uint64_t{0};
};

} // namespace kvf::crypto
