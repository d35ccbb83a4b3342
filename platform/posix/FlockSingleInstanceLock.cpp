#include "platform/posix/FlockSingleInstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvf::platform {

namespace {
constexpr auto kPollStep = std::chrono::milliseconds(5);
// A holder busy with a question still answers from its event loop; one that hangs must not hang the start.
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
// A vault path, with room to spare; a longer line is no request.
constexpr qint64 kMaxRequest = 64 * 1024;

QString RuntimeFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        return runtime;
    }
    return {};
}

// A real folder of this user that no one else may write to: another user who made the folder first, or
// could write into it, could hold or spoil the lock.
bool IsPrivate(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

QString PrivateLockFolder()
{
    return QDir::tempPath() + QStringLiteral("/kvf-") + QString::number(::getuid());
}

QString CacheLockFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cache + QStringLiteral("/vantrel-kvf");
}

QString LockFolder()
{
    const QString runtime = RuntimeFolder();
    if (!runtime.isEmpty()) {
        return runtime;
    }
    // Another user may make <temp>/kvf-<uid> first: then the user's own cache folder takes its place.
    const QString temp = PrivateLockFolder();
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(temp).constData(), &info) != 0 ? errno == ENOENT : IsPrivate(info)) {
        return temp;
    }
    return CacheLockFolder();
}

QString LockFilePath(const QString& name)
{
    return LockFolder() + u'/' + name + QStringLiteral(".lock");
}

void EnsurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).path());
    ::mkdir(path.constData(), 0700); // may exist already: checked below either way
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        return; // no lock can be made there; like a lock that cannot be opened, that does not stop the start
    }
    if (!IsPrivate(info)) {
        throw std::runtime_error(QStringLiteral("The folder \"%1\" of the single-instance lock is not private to you: "
                                                "it is not your own folder, or other users may write to it. Remove it "
                                                "and start the program again.")
                                     .arg(folder)
                                     .toStdString());
    }
}

FlockSingleInstanceLock::FlockSingleInstanceLock(QString folder) : m_folder(std::move(folder)) {}

FlockSingleInstanceLock::~FlockSingleInstanceLock()
{
    m_server.reset(); // removes the socket file while the lock still guards it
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

QString FlockSingleInstanceLock::SocketPathFor(const QString& name) const
{
    QString path = PathFor(name);
    path.chop(QStringLiteral(".lock").size());
    return path + QStringLiteral(".sock");
}

void FlockSingleInstanceLock::Serve(std::function<bool(const QString& vaultPath)> onRequest)
{
    if (m_fd < 0 || m_server) {
        return;
    }
    const QString path = SocketPathFor(m_name);
    QLocalServer::removeServer(path); // a copy holding the lock is the only one that listens here
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        return; // later starts find nobody to answer and behave as before
    }
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, onRequest = std::move(onRequest)] {
        while (QLocalSocket* socket = raw->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onRequest] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxRequest) {
                        socket->abort();
                    }
                    return;
                }
                const QString vaultPath = QString::fromUtf8(socket->readLine(kMaxRequest)).chopped(1);
                socket->write(onRequest(vaultPath) ? "1\n" : "0\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
    m_server = std::move(server);
}

bool FlockSingleInstanceLock::AskHolder(const QString& name, const QString& vaultPath)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPathFor(name));
    if (!socket.waitForConnected(kConnectMs)) {
        return false;
    }
    QByteArray request = vaultPath.toUtf8();
    request.replace('\n', ' ');
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(kConnectMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerMs)) {
            return false;
        }
    }
    return socket.readLine(8) == "1\n";
}

bool FlockSingleInstanceLock::Acquire(const QString& name, std::chrono::milliseconds wait)
{
    if (m_fd >= 0) {
        return true;
    }
    QString folder = m_folder;
    if (folder.isEmpty()) {
        folder = LockFolder();
        if (folder != RuntimeFolder()) {
            EnsurePrivateFolder(folder);
        }
    }
    m_name = name;
    const QString lockPath = folder + u'/' + name + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(lockPath);
    // O_NOFOLLOW: nobody may point the lock at another file of ours.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == ELOOP) {
        throw std::runtime_error(
            QStringLiteral("The lock file \"%1\" is a symbolic link. Remove it and start the program again.")
                .arg(lockPath)
                .toStdString());
    }
    if (fd < 0) {
        // No lock can be made here at all; like a failed wait, that does not stop the start.
        return true;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        throw std::runtime_error(QStringLiteral("The lock file \"%1\" belongs to another user, so another user could "
                                                "keep this program from starting. Remove it and start the program "
                                                "again.")
                                     .arg(lockPath)
                                     .toStdString());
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
