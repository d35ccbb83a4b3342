// Replies from sway's IPC socket: any bytes are either refused or give a payload of exactly the length
// the header announces, within the limit, and a message built from a payload frames back to it.
#include "platform/wayland/SwayReply.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace sway = kvf::platform::sway;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::uint32_t type : {0U, 1U, 4U}) {
        if (const auto payload = sway::ReplyPayload(bytes, type)) {
            const auto length = sway::ReplyLength(bytes, type);
            if (!length || payload->size() != *length || *length > sway::kMaxPayload ||
                payload->data() != bytes.data() + sway::kHeaderSize) {
                __builtin_trap();
            }
        }
    }
    if (sway::ReplyPayload(sway::Message(1, bytes), 1) != bytes) {
        __builtin_trap();
    }
    return 0;
}
