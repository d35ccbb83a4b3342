/*
 * Implements the cipher-mode layer. TKV_blockcipher sends EncryptBytes/DecryptBytes to the mode
 * that CipherMode selects, and builds the text operations from 8-bit CFB plus Base64; its own
 * block and mode methods have empty bodies. TKV_blockcipher64 keeps two chain words, the initial
 * one and the running one. It runs every mode through RunMode, which checks the key and buffer
 * sizes, then writes the advanced chain back. Each mode passes the kv_modes64 helpers lambdas that
 * call the virtual EncryptWord/DecryptWord, so a subclass only has to supply the block transform.
 */
#include "crypto/KVblockciphers.h"

#include "crypto/KVbase64.h"
#include "crypto/KVconst.h"
#include "crypto/KVmodes64.h"

#include <cstring>

namespace kvf::crypto {

namespace {

using kv_modes64::LoadBE64;
using kv_modes64::StoreBE64;

std::span<const std::uint8_t> AsBytes(std::string_view text) noexcept
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<std::uint8_t> AsBytes(std::string& text) noexcept
{
    return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// ---- TKV_blockcipher ----

TKV_blockcipher::~TKV_blockcipher() = default;

const TKV_cipherinfo& TKV_blockcipher::Info() const noexcept
{
    static constexpr TKV_cipherinfo info{Id, Algorithm, MaxKeySize, BlockSize};
    return info;
}

void TKV_blockcipher::EncryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // The switch lists exactly the five modes; any other CipherMode value writes nothing to out.
    switch (CipherMode) {
    case cmCBC:
        CbcEncrypt(in, out);
        break;
    case cmCFB8bit:
        Cfb8Encrypt(in, out);
        break;
    case cmCFBblock:
        CfbBlockEncrypt(in, out);
        break;
    case cmOFB:
        OfbEncrypt(in, out);
        break;
    case cmCTR:
        CtrEncrypt(in, out);
        break;
    }
}

void TKV_blockcipher::DecryptBytes(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    switch (CipherMode) {
    case cmCBC:
        CbcDecrypt(in, out);
        break;
    case cmCFB8bit:
        Cfb8Decrypt(in, out);
        break;
    case cmCFBblock:
        CfbBlockDecrypt(in, out);
        break;
    case cmOFB:
        OfbDecrypt(in, out);
        break;
    case cmCTR:
        CtrDecrypt(in, out);
        break;
    }
}

std::string TKV_blockcipher::EncryptText(std::string_view plain)
{
    // Output length equals input length, so plain.size() bytes hold the ciphertext; Base64 then
    // turns each 3 bytes into 4 characters.
    std::string buffer(plain.size(), '\0');
    // The chain starts from whatever earlier calls on this object left behind; ResetChain restores
    // the initial chain.
    Cfb8Encrypt(AsBytes(plain), AsBytes(buffer));
    return Base64EncodeText(buffer);
}

std::string TKV_blockcipher::DecryptText(std::string_view encoded)
{
    // The Base64 decoder never fails, so even malformed text yields bytes. Those bytes are then
    // decrypted in place in the same buffer.
    std::string buffer = Base64DecodeText(encoded);
    Cfb8Decrypt(AsBytes(buffer), AsBytes(buffer));
    return buffer;
}

void TKV_blockcipher::ExpandKey(std::span<const std::uint8_t>, std::uint32_t) {}
void TKV_blockcipher::SetChainBlock(const TKV_block64&) {}
void TKV_blockcipher::GetChainBlock(TKV_block64&) const {}
void TKV_blockcipher::EncryptBlock(std::span<const std::uint8_t, 8>, std::span<std::uint8_t, 8>) const {}
void TKV_blockcipher::DecryptBlock(std::span<const std::uint8_t, 8>, std::span<std::uint8_t, 8>) const {}
void TKV_blockcipher::CbcEncrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::CbcDecrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::Cfb8Encrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::Cfb8Decrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::CfbBlockEncrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::CfbBlockDecrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::OfbEncrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::OfbDecrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::CtrEncrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}
void TKV_blockcipher::CtrDecrypt(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}

// ---- TKV_blockcipher64 ----

TKV_blockcipher64::TKV_blockcipher64()
{
    // The qualified call runs this class's Wipe rather than an override. The chain therefore
    // starts all-ones and the object starts unkeyed.
    TKV_blockcipher64::Wipe();
}

TKV_blockcipher64::~TKV_blockcipher64()
{
    TKV_blockcipher64::Wipe();
}

const TKV_cipherinfo& TKV_blockcipher64::Info() const noexcept
{
    static constexpr TKV_cipherinfo info{Id, Algorithm, MaxKeySize, BlockSize};
    return info;
}

void TKV_blockcipher64::CheckInitialized() const
{
    if (!m_initialized) {
        throw EKV_blockcipher(KV_msgCipherNotInitialized);
    }
}

// Order matters: check the key size, expand the key, then compute the default chain E(0), which
// needs the expanded key. With no initialChain, the chain is the encryption of an all-zero block.
// Otherwise it is the eight given bytes read big-endian.
void TKV_blockcipher64::InitKey(std::span<const std::uint8_t> key, std::uint32_t keySizeBits,
                                const std::uint8_t* initialChain)
{
    CheckKeySize(key, keySizeBits);
    ExpandKey(key, keySizeBits);
    if (initialChain == nullptr) {
        m_initialChain = EncryptWord(0);
    } else {
        m_initialChain = LoadBE64(initialChain);
    }
    m_chain = m_initialChain;
}

void TKV_blockcipher64::Wipe() noexcept
{
    // Stores go through volatile pointers so the compiler cannot drop them as dead writes, as it
    // otherwise could in the destructor.
    volatile std::uint64_t* initial = &m_initialChain;
    volatile std::uint64_t* chain = &m_chain;
    *initial = ~std::uint64_t{0};
    *chain = ~std::uint64_t{0};
    // Once this flag is false, every mode, chain accessor and block call throws.
    m_initialized = false;
}

void TKV_blockcipher64::ResetChain()
{
    CheckInitialized();
    // Lets the next message start from the same chain as the first, whether that chain came from
    // InitKey or SetChainBlock.
    m_chain = m_initialChain;
}

void TKV_blockcipher64::SetChainBlock(const TKV_block64& block)
{
    CheckInitialized();
    // Replaces both words, so a later ResetChain returns to this block rather than to the one
    // InitKey set.
    m_initialChain = LoadBE64(block.data());
    m_chain = m_initialChain;
}

void TKV_blockcipher64::GetChainBlock(TKV_block64& block) const
{
    CheckInitialized();
    // Writes out the running chain, not the initial one, as 8 big-endian bytes.
    StoreBE64(block.data(), m_chain);
}

void TKV_blockcipher64::EncryptBlock(std::span<const std::uint8_t, 8>, std::span<std::uint8_t, 8>) const
{
    // Only checks the key; TKV_blowfish overrides this with the actual transform.
    CheckInitialized();
}

void TKV_blockcipher64::DecryptBlock(std::span<const std::uint8_t, 8>, std::span<std::uint8_t, 8>) const
{
    CheckInitialized();
}

std::uint64_t TKV_blockcipher64::EncryptWord(std::uint64_t block) const noexcept
{
    TKV_block64 bytes;
    // Goes through bytes so the word form can reuse the byte-level EncryptBlock, working in place
    // on one array. For example, 0x0102030405060708 becomes the bytes 01 through 08.
    StoreBE64(bytes.data(), block);
    try {
        // Any exception is swallowed to keep the noexcept promise; the word then comes back as it
        // was stored.
        EncryptBlock(bytes, bytes);
    } catch (...) {
        // Unreachable: every caller has checked the key.
    }
    return LoadBE64(bytes.data());
}

std::uint64_t TKV_blockcipher64::DecryptWord(std::uint64_t block) const noexcept
{
    TKV_block64 bytes;
    StoreBE64(bytes.data(), block);
    try {
        DecryptBlock(bytes, bytes);
    } catch (...) {
        // Unreachable: every caller has checked the key.
    }
    return LoadBE64(bytes.data());
}

void TKV_blockcipher64::CheckBuffers(std::size_t inSize, std::size_t outSize)
{
    // Equal sizes pass. A longer out also passes, and only in.size() bytes are processed.
    if (outSize < inSize) {
        throw EKV_blockcipher("Output buffer too small");
    }
}

namespace {
using Ptr = const std::uint8_t*;
using Out = std::uint8_t*;
} // namespace

void TKV_blockcipher64::CbcEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // The lambda calls the virtual EncryptWord, so the subclass's override runs. c is RunMode's
    // local copy of the chain.
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::CbcEncrypt(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::CbcDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        // CBC decryption needs both directions: D for whole blocks, and E for a trailing partial
        // block.
        kv_modes64::CbcDecrypt(
            s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); },
            [this](std::uint64_t b) { return DecryptWord(b); });
    });
}

void TKV_blockcipher64::Cfb8Encrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Cfb8Encrypt(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::Cfb8Decrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Cfb8Decrypt(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::CfbBlockEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::CfbBlockEncrypt(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::CfbBlockDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::CfbBlockDecrypt(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::OfbEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Ofb(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::OfbDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // OFB XORs the data with a keystream that comes only from the chain, so decryption is the same
    // operation.
    OfbEncrypt(in, out);
}

void TKV_blockcipher64::CtrEncrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    RunMode(in, out, [this](Ptr s, Out d, std::size_t n, std::uint64_t& c) {
        kv_modes64::Ctr(s, d, n, c, [this](std::uint64_t b) { return EncryptWord(b); });
    });
}

void TKV_blockcipher64::CtrDecrypt(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // CTR likewise XORs the data with a keystream built from the counter, so a single routine
    // serves both directions.
    CtrEncrypt(in, out);
}

} // namespace kvf::crypto
