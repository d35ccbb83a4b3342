#pragma once

#include <QString>

namespace kvf::platform {

// The shell's "open" verb: a URL in the browser, a file with its viewer. Result ignored.
class Shell
{
public:
    virtual ~Shell() = default;
    virtual void Open(const QString& target) = 0;
};

} // namespace kvf::platform
