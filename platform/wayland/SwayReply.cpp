/*
 * Builds and checks sway's IPC frames: Message writes the magic, the payload length and the type
 * as native 32-bit values, then the payload; ReplyLength checks a header, and ReplyPayload accepts
 * bytes only when their length matches the header exactly.
 */
#include "platform/wayland/SwayReply.h"

#include <cstring>

namespace kvf::platform::sway {
namespace {

// memcpy, since the bytes need not be aligned.
std::uint32_t ReadNative(const char* bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void AppendNative(std::string& out, std::uint32_t value)
{
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

} // namespace

std::string Message(std::uint32_t type, std::string_view payload)
{
    std::string message(kMagic);
    AppendNative(message, static_cast<std::uint32_t>(payload.size()));
    AppendNative(message, type);
    message.append(payload);
    return message;
}

std::optional<std::uint32_t> ReplyLength(std::string_view header, std::uint32_t type)
{
    if (header.size() < kHeaderSize || header.substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    const std::uint32_t length = ReadNative(header.data() + kMagic.size());
    if (ReadNative(header.data() + kMagic.size() + 4) != type || length > kMaxPayload) {
        return std::nullopt;
    }
    return length;
}

std::optional<std::string_view> ReplyPayload(std::string_view bytes, std::uint32_t type)
{
    const auto length = ReplyLength(bytes, type);
    // Bytes shorter than the header already fail in ReplyLength, so the subtraction cannot wrap; a
    // 14-byte header announcing 5 needs exactly 19 bytes.
    if (!length || bytes.size() - kHeaderSize != *length) {
        return std::nullopt;
    }
    return bytes.substr(kHeaderSize);
}

} // namespace kvf::platform::sway
