#pragma once

#include "platform/Sleeper.h"

namespace kvf::platform {

// Sleeps the calling thread; the event loop does not run meanwhile.
class ThreadSleeper final : public Sleeper
{
public:
    void Sleep(std::chrono::milliseconds ms) override;
};

} // namespace kvf::platform
