// The single-instance lock between real processes: a helper process holds or asks for the lock.
#include "platform/posix/FlockSingleInstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace std::chrono_literals;
using kvf::platform::FlockSingleInstanceLock;

namespace {

const QString kName = QStringLiteral("KVFKVF");

// A running lock_holder: its answer, and its stdin to let it go.
class Holder
{
public:
    // taken: the vault path whose starts the holder takes over (it answers later starts only when given).
    Holder(const QString& folder, std::chrono::milliseconds wait, const char* taken = nullptr)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
        const std::string dir = folder.toStdString();
        const std::string ms = std::to_string(wait.count());
        std::array<char*, 6> argv{const_cast<char*>(KVF_LOCK_HOLDER), const_cast<char*>(dir.c_str()),
                                  const_cast<char*>("KVFKVF"),        const_cast<char*>(ms.c_str()),
                                  const_cast<char*>(taken),           nullptr};
        if (::posix_spawn(&m_pid, KVF_LOCK_HOLDER, &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << KVF_LOCK_HOLDER;
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
    }
    ~Holder()
    {
        Release();
        ::close(m_out);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    std::string Answer()
    {
        std::string line;
        char c = 0;
        while (m_out >= 0 && ::read(m_out, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        return line;
    }
    // Ends the helper: an orderly exit, or SIGKILL as for a copy that crashed.
    void Release(bool kill = false)
    {
        if (m_pid <= 0) {
            return;
        }
        if (kill) {
            ::kill(m_pid, SIGKILL);
        }
        ::close(m_in);
        m_in = -1;
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

class SingleInstanceLockTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
};

// A later start asks the copy holding the lock, over the socket beside the lock file, to take it over.
TEST_F(SingleInstanceLockTest, TheHolderAnswersLaterStarts)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv); // the local socket wants one
    const QString vault = QStringLiteral("/home/anna/My Vault ä.KVF");
    FlockSingleInstanceLock later{m_dir.path()};
    EXPECT_FALSE(later.AskHolder(kName, vault)) << "nobody holds the lock";
    {
        Holder holder{m_dir.path(), 0ms, "/home/anna/My Vault ä.KVF"};
        ASSERT_EQ(holder.Answer(), "held");
        EXPECT_FALSE(later.Acquire(kName, 0ms));
        EXPECT_TRUE(later.AskHolder(kName, vault));
        EXPECT_FALSE(later.AskHolder(kName, QStringLiteral("/home/anna/other.KVF")));
        EXPECT_FALSE(later.AskHolder(kName, QString())) << "declined";
        holder.Release(true); // a copy that crashed leaves its socket file behind
    }
    EXPECT_FALSE(later.AskHolder(kName, vault)) << "a dead holder answered";
    Holder next{m_dir.path(), 0ms, "/next.KVF"};
    ASSERT_EQ(next.Answer(), "held");
    EXPECT_TRUE(later.AskHolder(kName, QStringLiteral("/next.KVF"))) << "the stale socket was not replaced";
}

TEST_F(SingleInstanceLockTest, FreeLockIsTakenAndKeptFromOtherProcesses)
{
    FlockSingleInstanceLock lock{m_dir.path()};
    ASSERT_TRUE(lock.Acquire(kName, 100ms));
    EXPECT_TRUE(lock.Acquire(kName, 0ms)) << "asking again keeps the lock";
    Holder other{m_dir.path(), 100ms};
    EXPECT_EQ(other.Answer(), "busy");
}

TEST_F(SingleInstanceLockTest, SecondCopyGivesUpAfterTheWait)
{
    Holder first{m_dir.path(), 0ms};
    ASSERT_EQ(first.Answer(), "held");

    FlockSingleInstanceLock second{m_dir.path()};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Acquire(kName, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << "gave up before the wait was over";
}

TEST_F(SingleInstanceLockTest, LockOfAnEndedOwnerIsFreeAgain)
{
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "owner killed" : "owner exited");
        FlockSingleInstanceLock lock{m_dir.path()};
        {
            Holder first{m_dir.path(), 0ms};
            ASSERT_EQ(first.Answer(), "held");
            ASSERT_FALSE(lock.Acquire(kName, 0ms));
            first.Release(crash);
        }
        EXPECT_TRUE(lock.Acquire(kName, 100ms));
    }
}

TEST_F(SingleInstanceLockTest, WaiterGetsTheLockWhenTheOwnerEndsWithinTheWait)
{
    Holder first{m_dir.path(), 0ms};
    ASSERT_EQ(first.Answer(), "held");
    Holder second{m_dir.path(), 5000ms};
    first.Release(true);
    EXPECT_EQ(second.Answer(), "held");
}

TEST_F(SingleInstanceLockTest, ChildProcessesDoNotInheritTheLock)
{
    pid_t child = -1;
    {
        FlockSingleInstanceLock lock{m_dir.path()};
        ASSERT_TRUE(lock.Acquire(kName, 0ms));
        std::array<char*, 3> argv{const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv.data(), environ), 0);
    }
    // The owner let go while its child still runs: the child must not be keeping the lock.
    Holder next{m_dir.path(), 0ms};
    EXPECT_EQ(next.Answer(), "held");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(SingleInstanceLockTest, LockThatCannotBeMadeDoesNotStopTheStart)
{
    FlockSingleInstanceLock lock{m_dir.path() + QStringLiteral("/missing/folder")};
    EXPECT_TRUE(lock.Acquire(kName, 100ms));
}

TEST(LockFilePath, RuntimeFolderOrPrivatePerUserTempFolder)
{
    QTemporaryDir runtime;
    const QString perUser = QDir::tempPath() + QStringLiteral("/kvf-") + QString::number(::getuid()) + "/KVFKVF.lock";
    const struct
    {
        std::optional<QByteArray> runtimeDir; // nullopt: unset
        QString expected;
    } cases[] = {
        {runtime.path().toLocal8Bit(), runtime.path() + QStringLiteral("/KVFKVF.lock")},
        {std::nullopt, perUser},
        {QByteArray(""), perUser},
        {QByteArray("/nonexistent-runtime-dir"), perUser},
        {QByteArray("relative/dir"), perUser},
    };
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? std::optional(qgetenv("XDG_RUNTIME_DIR")) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtimeDir.value_or("(unset)").constData());
        if (c.runtimeDir) {
            qputenv("XDG_RUNTIME_DIR", *c.runtimeDir);
        } else {
            qunsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(kvf::platform::LockFilePath(kName), c.expected);
    }
    if (saved) {
        qputenv("XDG_RUNTIME_DIR", *saved);
    } else {
        qunsetenv("XDG_RUNTIME_DIR");
    }
}

} // namespace

// Without a runtime folder the lock lives in a private folder of the user in the shared temp folder; when
// another user could have made that folder first, the user's own cache folder takes its place; a lock
// file another user could have made is refused with a message instead of being used or skipped.
class PrivateLockFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedTmp = qgetenv("TMPDIR");
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (m_temp.path() + QStringLiteral("/home/.cache")).toLocal8Bit());
        m_folder = kvf::platform::PrivateLockFolder();
        ASSERT_TRUE(m_folder.startsWith(m_temp.path())) << m_folder.toStdString();
        m_cacheFolder = kvf::platform::CacheLockFolder();
        ASSERT_EQ(m_cacheFolder, m_temp.path() + QStringLiteral("/home/.cache/vantrel-kvf"));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        qputenv("TMPDIR", m_savedTmp);
        if (m_savedCache.isNull()) {
            qunsetenv("XDG_CACHE_HOME");
        } else {
            qputenv("XDG_CACHE_HOME", m_savedCache);
        }
    }
    // The message of the refusal, or empty when the lock was taken.
    static std::string Refusal()
    {
        FlockSingleInstanceLock lock;
        try {
            EXPECT_TRUE(lock.Acquire(kName, 100ms));
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
    static constexpr uid_t kOtherUser = 54321;

    QTemporaryDir m_temp;
    QByteArray m_savedRuntime, m_savedTmp, m_savedCache;
    QString m_folder, m_cacheFolder;
};

TEST_F(PrivateLockFolderTest, IsMadeForTheUserOnlyAndHoldsTheLock)
{
    EXPECT_EQ(Refusal(), "");
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(m_folder).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("/KVFKVF.lock")));
}

TEST_F(PrivateLockFolderTest, WhatAnotherUserCouldHaveMadeIsRefused)
{
    const QByteArray folder = QFile::encodeName(m_folder);
    const QByteArray lockFile = QFile::encodeName(m_folder + QStringLiteral("/KVFKVF.lock"));
    const struct
    {
        const char* name;
        std::function<bool()> prepare; // false: this case cannot be set up here
        std::string names;             // the path the message names
    } cases[] = {
        {"lock file of another user",
         [&] {
             const int fd = ::mkdir(folder, 0700) == 0 ? ::open(lockFile, O_CREAT | O_WRONLY, 0666) : -1;
             const bool made = fd >= 0 && ::fchown(fd, kOtherUser, kOtherUser) == 0;
             ::close(fd);
             return made;
         },
         lockFile.toStdString()},
        {"lock file is a link", [&] { return ::mkdir(folder, 0700) == 0 && ::symlink("/etc/passwd", lockFile) == 0; },
         lockFile.toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QString::fromLocal8Bit(lockFile));
        QFile::remove(m_folder); // a link
        QDir(m_folder).removeRecursively();
        if (!c.prepare()) {
            // Giving a file to another user needs root; elsewhere these cases are left out.
            if (::geteuid() == 0) {
                ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
            }
            continue;
        }
        const std::string message = Refusal();
        EXPECT_NE(message.find("\"" + c.names + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("Remove it"), std::string::npos) << message;
    }
}

// A temp folder another user made first (or could write into) does not stop the start: the lock moves to
// the user's own cache folder, where every copy finds it; only a cache folder that is not private either
// is refused.
TEST_F(PrivateLockFolderTest, ATempFolderThatIsNotPrivateGivesWayToTheCacheFolder)
{
    const QByteArray folder = QFile::encodeName(m_folder);
    const QByteArray cache = QFile::encodeName(m_cacheFolder);
    const struct
    {
        const char* name;
        std::function<bool()> prepare; // false: this case cannot be set up here
    } cases[] = {
        {"folder open to others", [&] { return ::mkdir(folder, 0777) == 0 && ::chmod(folder, 0777) == 0; }},
        {"folder of another user",
         [&] { return ::mkdir(folder, 0700) == 0 && ::chown(folder, kOtherUser, kOtherUser) == 0; }},
        {"folder is a link", [&] { return ::symlink(QFile::encodeName(m_temp.path()), folder) == 0; }},
        {"a file in its place", [&] { return ::close(::open(folder, O_CREAT | O_WRONLY, 0600)) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_folder); // a link or a file
        QDir(m_folder).removeRecursively();
        QDir(m_temp.path() + QStringLiteral("/home")).removeRecursively();
        if (!c.prepare()) {
            if (::geteuid() == 0) {
                ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
            }
            continue;
        }
        EXPECT_EQ(kvf::platform::LockFilePath(kName), m_cacheFolder + QStringLiteral("/KVFKVF.lock"));
        FlockSingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(kName, 100ms));
        EXPECT_TRUE(QFile::exists(m_cacheFolder + QStringLiteral("/KVFKVF.lock")));
        struct stat info
        {
        };
        ASSERT_EQ(::lstat(cache.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        FlockSingleInstanceLock second; // a second copy finds the same lock
        EXPECT_FALSE(second.Acquire(kName, 50ms));
    }

    // The cache folder open to others as well: refused, naming it.
    QFile::remove(m_folder);
    QDir(m_folder).removeRecursively();
    ASSERT_EQ(::mkdir(folder, 0777), 0);
    ASSERT_EQ(::chmod(folder, 0777), 0);
    ASSERT_TRUE(QDir().mkpath(m_cacheFolder));
    ASSERT_EQ(::chmod(cache, 0755), 0);
    const std::string message = Refusal();
    EXPECT_NE(message.find("\"" + m_cacheFolder.toStdString() + "\" of the single-instance lock is not private"),
              std::string::npos)
        << message;
}
