#pragma once
// Overwrites secret bytes before their memory is released; the compiler may not drop these stores.

#include "vault/VaultFile.h"

#include <cstddef>
#include <string>
#include <vector>

#include <string.h> // explicit_bzero

namespace kvf::vault {

inline void WipeBytes(void* data, std::size_t size)
{
    if (size != 0) {
        explicit_bzero(data, size);
    }
}

// Wipes the whole capacity: bytes past size() may still hold an older, longer secret.
inline void WipeString(std::string& s)
{
    s.resize(s.capacity());
    WipeBytes(s.data(), s.size());
    s.clear();
}

inline void WipeLines(std::vector<std::string>& lines)
{
    for (auto& line : lines) {
        WipeString(line);
    }
    lines.clear();
}

inline void WipeRecords(Records& records)
{
    for (auto& a : records.accounts) {
        WipeString(a.type);
        WipeString(a.username);
        WipeString(a.password);
    }
    for (auto& b : records.bookmarks) {
        WipeString(b.url);
        WipeString(b.category);
    }
    for (auto& n : records.notes) {
        WipeString(n.text);
        WipeString(n.date);
    }
    records = {};
}

} // namespace kvf::vault
