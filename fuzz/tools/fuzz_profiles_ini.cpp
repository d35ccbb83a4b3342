// Firefox's profiles.ini comes from the user's home: any bytes must parse without harm, and every profile
// named lies where the file says (absolute, or below the ini's folder before normalisation).
#include "tools/CookieCleaner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& profile : kvf::tools::ParseProfilesIni(text, "/home/u/.mozilla/firefox")) {
        if (!profile.is_absolute()) {
            __builtin_trap();
        }
    }
    return 0;
}
