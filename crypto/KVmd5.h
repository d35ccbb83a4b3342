/*
 * Declares MD5 as a TKV_hash with the streaming Start, Absorb and Finish interface. Between calls
 * it carries a two-word bit count, the fill of a 64-byte pending block and four 32-bit state
 * words. Wipe and the destructor are declared as overrides.
 */
#pragma once

// MD5 (RFC 1321).

#include "crypto/KVcrypt.h"

#include <array>

namespace kvf::crypto {

class TKV_md5 final : public TKV_hash
{
public:
    static constexpr std::int32_t Id = 16;
    static constexpr std::string_view Algorithm = "MD5";
    static constexpr std::int32_t HashSize = 128;
    static bool CheckVectors();
    static const TKV_hashclass& Class();

    TKV_md5() = default;
    ~TKV_md5() override;

    const TKV_hashclass& HashClass() const noexcept override;
    void Start() override;
    void Finish(std::span<std::uint8_t> digest) override;
    void Wipe() noexcept override;
    void Absorb(std::span<const std::uint8_t> data) override;

private:
    void CompressBlocks(const std::uint8_t* data, std::size_t blocks) noexcept;

    std::array<std::uint32_t, 2> m_bitCount{}; // high word first
    std::uint32_t m_blockFill = 0;
    std::array<std::uint32_t, 4> m_hashState{};
    std::array<std::uint8_t, 64> m_pendingBlock{};
};

} // namespace kvf::crypto
