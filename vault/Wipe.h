#pragma once
// Overwrites secret bytes before their memory is released; the compiler may not drop these stores.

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

} // namespace kvf::vault
