#pragma once
// The framing of sway's IPC messages ("i3-ipc", payload length and type in the machine's byte order, then
// the payload), without Qt, so that the fuzzers build it too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvf::platform::sway {

inline constexpr std::string_view kMagic = "i3-ipc";
inline constexpr std::size_t kHeaderSize = kMagic.size() + 8;
// A tree of a few thousand windows stays far below this; more is not an answer of sway's.
inline constexpr std::uint32_t kMaxPayload = 64U << 20;

// The message asking `type` with this payload.
std::string Message(std::uint32_t type, std::string_view payload);

// The payload length a reply header announces; nullopt when `header` (kHeaderSize bytes) is not one of a
// reply of `type` within kMaxPayload.
std::optional<std::uint32_t> ReplyLength(std::string_view header, std::uint32_t type);

// The payload of one whole reply of `type`; nullopt when `bytes` are not exactly that.
std::optional<std::string_view> ReplyPayload(std::string_view bytes, std::uint32_t type);

} // namespace kvf::platform::sway
