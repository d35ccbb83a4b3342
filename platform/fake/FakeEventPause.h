#pragma once

#include "platform/EventPause.h"

#include <functional>
#include <vector>

namespace kvf::platform::fake {

// Records pauses and runs `during` inside each one (what other programs or stray events would do then).
class FakeEventPause : public EventPause
{
public:
    std::vector<std::chrono::milliseconds> pauses;
    std::function<void()> during;
    void Pause(std::chrono::milliseconds duration) override
    {
        pauses.push_back(duration);
        if (during) {
            during();
        }
    }
};

} // namespace kvf::platform::fake
