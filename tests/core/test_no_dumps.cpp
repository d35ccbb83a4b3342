#include "core/NoDumps.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// In a child, so the test runner itself stays as it was.
TEST(NoDumps, AfterForbidDumpsTheProcessIsNotDumpable)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool before = kvf::core::Dumpable();
        const bool forbidden = kvf::core::ForbidDumps();
        std::_Exit(before && forbidden && !kvf::core::Dumpable() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
