// Firefox's profiles.ini comes from the user's home: any bytes must parse without harm, and every profile
// named lies inside the ini's folder, whatever the file says.
#include "tools/CookieCleaner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& profile : kvf::tools::ParseProfilesIni(text, "/home/u/.mozilla/firefox")) {
        const auto below = profile.lexically_relative("/home/u/.mozilla/firefox");
        if (!profile.is_absolute() || below.empty() || below == "." || *below.begin() == "..") {
            __builtin_trap();
        }
    }
    return 0;
}
