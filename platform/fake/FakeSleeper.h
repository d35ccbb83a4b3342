/*
 * Records each requested pause in call order and returns at once, so tests never wait.
 */
#pragma once

#include "platform/Sleeper.h"

#include <chrono>
#include <vector>

namespace kvf::platform::fake {

class FakeSleeper : public Sleeper
{
public:
    std::vector<std::chrono::milliseconds> sleeps;
    void Sleep(std::chrono::milliseconds ms) override { sleeps.push_back(ms); }
};

} // namespace kvf::platform::fake
