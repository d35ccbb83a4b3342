#pragma once

#include <array>
#include <cstdint>

namespace kvf::crypto {

// The initial subkeys and S-boxes of Blowfish (the hexadecimal digits of pi).
extern const std::array<std::uint32_t, 18> KV_BlowfishInitialP;
extern const std::array<std::array<std::uint32_t, 256>, 4> KV_BlowfishInitialS;

} // namespace kvf::crypto
