#include "platform/posix/FlockSingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kvf::platform {

namespace {
constexpr auto kPollStep = std::chrono::milliseconds(5);

QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    return {};
}
} // namespace

QString LockFilePath(const QString& name)
{
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty()) {
        return runtime + u'/' + name + QStringLiteral(".lock");
    }
    return QDir::tempPath() + u'/' + name + u'-' + QString::number(::getuid()) + QStringLiteral(".lock");
}

FlockSingleInstanceLock::FlockSingleInstanceLock(QString folder) : m_folder(std::move(folder)) {}

FlockSingleInstanceLock::~FlockSingleInstanceLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QString FlockSingleInstanceLock::PathFor(const QString& name) const
{
    if (m_folder.isEmpty()) {
        return LockFilePath(name);
    }
    return m_folder + u'/' + name + QStringLiteral(".lock");
}

bool FlockSingleInstanceLock::Acquire(const QString& name, std::chrono::milliseconds wait)
{
    if (m_fd >= 0) {
        return true;
    }
    const QByteArray path = QFile::encodeName(PathFor(name));
    // O_NOFOLLOW: in a shared temp folder another user must not point the lock at a file of ours.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // No lock can be made here at all; like a failed wait, that does not stop the start.
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            ::close(fd);
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollStep, deadline - now));
    }
}

} // namespace kvf::platform
