#pragma once
// Wiping by hand, for code whose texts are not held in core::SecureString yet (the program's lists).
// Record fields and lines are secure strings and wipe themselves; new code uses core/Secure.h.

#include "core/Secure.h"
#include "vault/VaultFile.h"

namespace kvf::vault {

using core::WipeBytes;

// Wipes the whole capacity: bytes past size() may still hold an older, longer secret.
template <typename String> void WipeString(String& s)
{
    s.resize(s.capacity());
    WipeBytes(s.data(), s.size());
    s.clear();
}

inline void WipeLines(Lines& lines)
{
    lines.clear(); // secure strings wipe themselves
}

inline void WipeRecords(Records& records)
{
    records = {};
}

} // namespace kvf::vault
