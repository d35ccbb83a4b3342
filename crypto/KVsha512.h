/*
 * Splits SHA-512 into a base class and a final class. The base holds the 128-bit bit count, the
 * 128-byte pending block and the block compression behind Absorb and Wipe. The final class adds
 * the initial state, padding, digest output and registration.
 */
#pragma once

// SHA-512 (FIPS 180-2).

#include "crypto/KVcrypt.h"

#include <array>

namespace kvf::crypto {

class TKV_sha512base : public TKV_hash
{
public:
    TKV_sha512base() = default;
    ~TKV_sha512base() override;

    void Wipe() noexcept override;
    void Absorb(std::span<const std::uint8_t> data) override;

protected:
    // Compresses `blocks` consecutive 128-byte blocks into the hash state.
    void CompressBlocks(const std::uint8_t* data, std::size_t blocks) noexcept;
    // Compresses the pending block, then empties and zeroes it.
    void CompressPending() noexcept;

    std::array<std::uint64_t, 2> m_bitCount{}; // high half first
    // This is the number of bytes waiting in m_pendingBlock. It stays below 128 between calls, and
    // every byte from it to the end of the buffer is zero.
    std::uint32_t m_blockFill = 0;
    std::array<std::uint64_t, 8> m_hashState{};
    std::array<std::uint8_t, 128> m_pendingBlock{};
};

class TKV_sha512 final : public TKV_sha512base
{
public:
    static constexpr std::int32_t Id = 30;
    static constexpr std::string_view Algorithm = "SHA512";
    static constexpr std::int32_t HashSize = 512;
    static bool CheckVectors();
    static const TKV_hashclass& Class();

    TKV_sha512() = default;
    ~TKV_sha512() override;

    const TKV_hashclass& HashClass() const noexcept override;
    void Start() override;
    void Finish(std::span<std::uint8_t> digest) override;
};

} // namespace kvf::crypto
