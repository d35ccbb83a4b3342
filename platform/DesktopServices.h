#pragma once
// The real services of this desktop, assembled in one place for the program's main().

#include "platform/Services.h"

namespace kvf::platform {

Services MakeDesktopServices();

} // namespace kvf::platform
