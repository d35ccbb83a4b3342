#pragma once

#include <QString>

#include <chrono>

namespace kvf::platform {

// Named single-instance lock ("KVFKVF"): held until the process ends.
class SingleInstanceLock
{
public:
    virtual ~SingleInstanceLock() = default;
    // True when this process now owns the lock (free, or left behind by a copy that died). Throws
    // std::runtime_error with a message for the user when the lock could be held or spoiled by another user.
    virtual bool Acquire(const QString& name, std::chrono::milliseconds wait) = 0;
};

} // namespace kvf::platform
