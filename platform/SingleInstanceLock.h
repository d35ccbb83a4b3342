#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace kvf::platform {

// Named single-instance lock ("KVFKVF"): held until the process ends.
class SingleInstanceLock
{
public:
    virtual ~SingleInstanceLock() = default;
    // True when this process now owns the lock (free, or left behind by a copy that died). Throws
    // std::runtime_error with a message for the user when the lock could be held or spoiled by another user.
    virtual bool Acquire(const QString& name, std::chrono::milliseconds wait) = 0;

    // Once the lock is held: every later start that finds it held may ask this copy to take it over. onRequest
    // gets the vault that start was to open (empty for an ordinary start) and answers whether this copy takes
    // it (and shows its window); it runs on this thread, from the event loop.
    virtual void Serve(std::function<bool(const QString& vaultPath)> onRequest) = 0;
    // For a start that finds the lock held: asks the copy holding it to take this start over; true when it did,
    // false when it declined or none answered.
    virtual bool AskHolder(const QString& name, const QString& vaultPath) = 0;
};

} // namespace kvf::platform
