#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>

namespace kvf::platform {

// Where the single-instance lock of `name` lives: $XDG_RUNTIME_DIR/<name>.lock, or, without a runtime
// folder, <temp>/<name>-<uid>.lock so that two users never share one.
QString LockFilePath(const QString& name);

// An advisory flock() on the lock file. The kernel drops it when the process dies, which is what lets a
// copy start after an earlier one crashed. The lock is held until this object is destroyed.
class FlockSingleInstanceLock final : public SingleInstanceLock
{
public:
    // folder: where the lock file is made; empty means the folder of LockFilePath().
    explicit FlockSingleInstanceLock(QString folder = {});
    ~FlockSingleInstanceLock() override;
    FlockSingleInstanceLock(const FlockSingleInstanceLock&) = delete;
    FlockSingleInstanceLock& operator=(const FlockSingleInstanceLock&) = delete;

    bool Acquire(const QString& name, std::chrono::milliseconds wait) override;

private:
    QString PathFor(const QString& name) const;

    QString m_folder;
    int m_fd = -1;
};

} // namespace kvf::platform
