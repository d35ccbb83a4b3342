#pragma once

#include "platform/SingleInstanceLock.h"

#include <QString>

#include <memory>

class QLocalServer;

namespace kvf::platform {

// Where the single-instance lock of `name` lives: $XDG_RUNTIME_DIR/<name>.lock, or, without a runtime
// folder, in the private folder <temp>/kvf-<uid>/ (mode 0700), so that no other user can make or hold it.
// When that folder exists but is not private (another user made it first), the lock lives in the user's
// own cache folder instead: $XDG_CACHE_HOME/vantrel-kvf/ (else ~/.cache/vantrel-kvf/, mode 0700).
QString LockFilePath(const QString& name);
QString LockFolder();
QString PrivateLockFolder();
QString CacheLockFolder();

// An advisory flock() on the lock file. The kernel drops it when the process dies, which is what lets a
// copy start after an earlier one crashed. The lock is held until this object is destroyed. The holder
// answers later starts on a local socket beside the lock file (<name>.sock), in the same private folder:
// one line with the vault path, one line "1" (taken) or "0" back. Acquire throws
// std::runtime_error, with a message for the user, when the lock cannot be trusted: a cache folder that is
// not private, a lock file of another user, or a link.
class FlockSingleInstanceLock final : public SingleInstanceLock
{
public:
    // folder: where the lock file is made; empty means the folder of LockFilePath().
    explicit FlockSingleInstanceLock(QString folder = {});
    ~FlockSingleInstanceLock() override;
    FlockSingleInstanceLock(const FlockSingleInstanceLock&) = delete;
    FlockSingleInstanceLock& operator=(const FlockSingleInstanceLock&) = delete;

    bool Acquire(const QString& name, std::chrono::milliseconds wait) override;
    // Listens only while the lock is held (a socket left by a copy that died is replaced).
    void Serve(std::function<bool(const QString& vaultPath)> onRequest) override;
    bool AskHolder(const QString& name, const QString& vaultPath) override;

private:
    QString PathFor(const QString& name) const;
    QString SocketPathFor(const QString& name) const;

    QString m_folder;
    QString m_name;
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace kvf::platform
