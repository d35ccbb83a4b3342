#pragma once

#include "platform/Shell.h"

namespace kvf::platform {

// QDesktopServices: URLs with a scheme go to their handler, anything else is a local path.
class QtShell final : public Shell
{
public:
    bool Open(const QString& target) override;
};

} // namespace kvf::platform
