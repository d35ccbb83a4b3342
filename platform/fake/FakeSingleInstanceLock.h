#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvf::platform::fake {

class FakeSingleInstanceLock : public SingleInstanceLock
{
public:
    bool acquireResult = true;
    std::string refusal; // when set, Acquire throws it as an untrustworthy lock does
    std::vector<std::pair<QString, std::chrono::milliseconds>> calls;
    bool Acquire(const QString& name, std::chrono::milliseconds wait) override
    {
        calls.emplace_back(name, wait);
        if (!refusal.empty()) {
            throw std::runtime_error(refusal);
        }
        return acquireResult;
    }
};

} // namespace kvf::platform::fake
