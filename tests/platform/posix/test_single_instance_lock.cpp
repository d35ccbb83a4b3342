// The single-instance lock between real processes: a helper process holds or asks for the lock.
#include "platform/posix/FlockSingleInstanceLock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include <fcntl.h>
#include <spawn.h>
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
    Holder(const QString& folder, std::chrono::milliseconds wait)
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
        std::array<char*, 5> argv{const_cast<char*>(KVF_LOCK_HOLDER), const_cast<char*>(dir.c_str()),
                                  const_cast<char*>("KVFKVF"), const_cast<char*>(ms.c_str()), nullptr};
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

TEST(LockFilePath, RuntimeFolderOrPerUserTempFile)
{
    QTemporaryDir runtime;
    const QString perUser = QDir::tempPath() + QStringLiteral("/KVFKVF-") + QString::number(::getuid()) + ".lock";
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
