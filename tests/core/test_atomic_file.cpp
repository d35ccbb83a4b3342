#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "tests/vault/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kvf::core::AtomicFile;
using kvf::core::UserError;
using kvf::test::ReadAll;
using kvf::test::TempDir;
using kvf::test::WriteAll;

namespace {

constexpr AtomicFile::Temporary kBothKinds[] = {AtomicFile::Temporary::Unnamed, AtomicFile::Temporary::Named};

struct stat StatOf(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
}

TEST(AtomicFile, ReplacesKeepingModeOwnerAndGroupAndLeavesNothingElse)
{
    for (const auto kind : kBothKinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir dir;
        const auto target = dir / "v.KVF";
        WriteAll(target, "old");
        ::chmod(target.c_str(), 0640);
        // Root may give the file to anyone; another user only to one of their own groups.
        uid_t uid = ::geteuid();
        gid_t gid = ::getegid();
        if (uid == 0) {
            uid = 65534;
            gid = 100;
        } else {
            gid_t groups[64];
            const int n = ::getgroups(64, groups);
            for (int i = 0; i < n; ++i) {
                gid = groups[i] != ::getegid() ? groups[i] : gid;
            }
        }
        ASSERT_EQ(::chown(target.c_str(), uid, gid), 0);

        AtomicFile file(target, kind);
        EXPECT_EQ(file.Kind(), kind);
        file.Write(std::string_view("new"));
        file.Commit();

        EXPECT_EQ(ReadAll(target), "new");
        const struct stat st = StatOf(target);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_uid, uid);
        EXPECT_EQ(st.st_gid, gid);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"v.KVF"});

        AtomicFile fresh(dir / "new.KVF", kind);
        fresh.Write(std::string_view("x"));
        fresh.Commit();
        EXPECT_EQ(StatOf(dir / "new.KVF").st_mode & 07777, 0600u);
    }
}

TEST(AtomicFile, AbandonedFileLeavesNothing)
{
    for (const auto kind : kBothKinds) {
        TempDir dir;
        {
            AtomicFile file(dir / "v.KVF", kind);
            file.Write(std::string_view("never committed"));
        }
        EXPECT_TRUE(dir.Entries().empty());
    }
}

TEST(AtomicFile, StaleTemporariesOfItsOwnNamingAreRemovedAtTheNextSave)
{
    TempDir dir;
    for (const char* name : {".v.KVF.Ab12Cd", ".v.KVF.zzzzzz", ".v.KVF.toolong7", ".w.KVF.Ab12Cd", "v.KVF.Ab12Cd"}) {
        WriteAll(dir / name, "plain text of an interrupted run");
    }
    std::filesystem::create_directory(dir / ".v.KVF.dir123");
    AtomicFile file(dir / "v.KVF");
    file.Write(std::string_view("new"));
    file.Commit();
    EXPECT_EQ(dir.Entries(),
              (std::vector<std::string>{".v.KVF.dir123", ".v.KVF.toolong7", ".w.KVF.Ab12Cd", "v.KVF", "v.KVF.Ab12Cd"}));
}

// In a child that is not root (root may write anywhere): a writable vault in a folder it cannot
// write to is refused, naming the folder, and nothing is written.
TEST(AtomicFile, UnwritableFolderIsNamedAndNothingIsWritten)
{
    TempDir dir;
    const auto folder = dir / "ro";
    std::filesystem::create_directory(folder);
    WriteAll(folder / "v.KVF", "old");
    ::chmod(dir.Path().c_str(), 0755);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((folder / "v.KVF").c_str(), 65534, 65534), 0);
    }
    ::chmod(folder.c_str(), 0555);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(10);
        }
        try {
            AtomicFile file(folder / "v.KVF");
            ::_exit(11);
        } catch (const UserError& e) {
            const std::string expected = "Cannot create file \"" + (folder / "v.KVF").string() + "\". The folder \"" +
                                         folder.string() +
                                         "\" is not writable: a save writes the new file there and renames it over "
                                         "the old one. Nothing was written.";
            ::_exit(std::string(e.what()) == expected ? 0 : 12);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadAll(folder / "v.KVF"), "old");
    EXPECT_EQ(TempDir::EntriesOf(folder), std::vector<std::string>{"v.KVF"});
}

// The named temporary (the fallback where unnamed files are missing) is removed when a signal ends
// the process part-way.
TEST(AtomicFile, NamedTemporaryIsRemovedWhenASignalEndsTheProcess)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        WriteAll(dir / "v.KVF", "old");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(sig, SIG_DFL);
            AtomicFile file(dir / "v.KVF", AtomicFile::Temporary::Named);
            file.Write(std::string_view("plain text"));
            ::raise(sig);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"v.KVF"});
        EXPECT_EQ(ReadAll(dir / "v.KVF"), "old");
    }
}

} // namespace
