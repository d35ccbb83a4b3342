#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>

#include <chrono>
#include <utility>
#include <vector>

namespace kvf::platform::fake {

class FakeSingleInstanceLock : public SingleInstanceLock
{
public:
    bool acquireResult = true;
    std::vector<std::pair<QString, std::chrono::milliseconds>> calls;
    bool Acquire(const QString& name, std::chrono::milliseconds wait) override
    {
        calls.emplace_back(name, wait);
        return acquireResult;
    }
};

} // namespace kvf::platform::fake
