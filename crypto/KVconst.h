#pragma once

namespace kvf::crypto {

// Message texts of the cryptography library's exceptions. Callers compare against these, so they are
// kept in one place and never reworded.
inline constexpr const char* KV_msgInvalidKeySize = "Invalid key size";
inline constexpr const char* KV_msgCipherNotInitialized = "Cipher not initialized";
inline constexpr const char* KV_msgHashNotInitialized = "Hash not initialized";
inline constexpr const char* KV_msgDigestAllocation = "Unable to allocate sufficient memory for hash digest";
inline constexpr const char* KV_msgStreamWrite = "Unable to write to the destination stream";

} // namespace kvf::crypto
