#pragma once

#include <chrono>

namespace kvf::platform {

// Blocking pause on the calling (GUI) thread.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(std::chrono::milliseconds ms) = 0;
};

} // namespace kvf::platform
