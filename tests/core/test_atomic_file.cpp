#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "tests/vault/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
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

// Only files that certainly are its own: the distinctive name, regular, of this user. The user's own
// ".v.KVF.backup" or ".v.KVF.orig01" (six letters, as the temporaries' random part) stay.
TEST(AtomicFile, StaleTemporariesOfItsOwnNamingAreRemovedAtTheNextSave)
{
    TempDir dir;
    for (const char* name :
         {".v.KVF.kvf-tmp-Ab12Cd", ".v.KVF.kvf-tmp-zzzzzz", ".v.KVF.kvf-tmp-toolong7", ".w.KVF.kvf-tmp-Ab12Cd",
          "v.KVF.kvf-tmp-Ab12Cd", ".v.KVF.backup", ".v.KVF.orig01", ".v.KVF.Ab12Cd"}) {
        WriteAll(dir / name, "plain text of an interrupted run, or the user's own file");
    }
    std::filesystem::create_directory(dir / ".v.KVF.kvf-tmp-dir123");
    std::filesystem::create_symlink("v.KVF.kvf-tmp-Ab12Cd", dir / ".v.KVF.kvf-tmp-link12");
    std::vector<std::string> kept = {
        ".v.KVF.Ab12Cd",           ".v.KVF.backup", ".v.KVF.kvf-tmp-dir123", ".v.KVF.kvf-tmp-link12",
        ".v.KVF.kvf-tmp-toolong7", ".v.KVF.orig01", ".w.KVF.kvf-tmp-Ab12Cd", "v.KVF",
        "v.KVF.kvf-tmp-Ab12Cd"};
    if (::geteuid() == 0) { // another user's file of that name is not this user's to remove
        WriteAll(dir / ".v.KVF.kvf-tmp-Other1", "theirs");
        ASSERT_EQ(::chown((dir / ".v.KVF.kvf-tmp-Other1").c_str(), 12345, 12345), 0);
        kept.insert(kept.begin() + 2, ".v.KVF.kvf-tmp-Other1");
    }
    AtomicFile file(dir / "v.KVF");
    file.Write(std::string_view("new"));
    file.Commit();
    EXPECT_EQ(dir.Entries(), kept);
}

// Only a regular file is replaced: a FIFO, a device (a copy of /dev/null, where root may make one), a
// socket, a folder, and a link to any of them stay what they are, with nothing beside them.
TEST(AtomicFile, OnlyARegularFileIsReplaced)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::vector<std::string> nodes = {"fifo", "folder"};
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        nodes.push_back("null");
    }
    {
        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir / "socket").string();
        if (sock >= 0 && path.size() < sizeof(address.sun_path)) {
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            if (::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
                nodes.push_back("socket");
            }
        }
        ::close(sock);
    }
    for (const std::string& node : std::vector<std::string>(nodes)) {
        std::filesystem::create_symlink(node, dir / ("link-to-" + node));
        nodes.push_back("link-to-" + node);
    }
    const auto before = dir.Entries();
    for (const auto& node : nodes) {
        for (const auto kind : kBothKinds) {
            SCOPED_TRACE(node);
            try {
                AtomicFile file(dir / node, kind);
                file.Write(std::string_view("plain text"));
                file.Commit();
                ADD_FAILURE() << "replaced";
            } catch (const UserError& e) {
                const std::string message = e.what();
                EXPECT_EQ(message.rfind("Cannot create file \"" + (dir / node).string() + "\". ", 0), 0u) << message;
                EXPECT_TRUE(message.ends_with("It is not a regular file (a device, FIFO or socket) and is never "
                                              "replaced. Nothing was written.") ||
                            (node.ends_with("folder") && message.ends_with("Is a directory")))
                    << message;
            }
        }
    }
    EXPECT_EQ(dir.Entries(), before);
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (::lstat((dir / "null").c_str(), &st) == 0) {
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// A link in a shared (sticky, world-writable) folder is followed only when it belongs to this user or to
// the folder's owner: one another user planted there would make a save overwrite the file it names.
// Root makes the other user's link with lchown, as the tests run as root in CI.
TEST(AtomicFile, LinkOfAnotherUserInASharedFolderIsNotFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a link of another user needs root";
    }
    TempDir dir;
    const auto shared = dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteAll(dir / "victim", "precious");
    const auto link = shared / "v.KVF";
    std::filesystem::create_symlink(dir / "victim", link);
    const struct
    {
        const char* name;
        uid_t folderOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in root's folder", 0, 12345, false},
        {"this user's link", 12345, 0, true},
        {"the folder owner's link", 12345, 12345, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(dir / "victim", "precious");
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        try {
            AtomicFile file(link);
            file.Write(std::string_view("plain text"));
            file.Commit();
            EXPECT_TRUE(c.followed);
        } catch (const UserError& e) {
            EXPECT_FALSE(c.followed) << e.what();
            EXPECT_NE(std::string(e.what()).find("is a symbolic link of another user in a folder that user does not "
                                                 "own: it is not followed. Nothing was written."),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ReadAll(dir / "victim"), c.followed ? "plain text" : "precious");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(TempDir::EntriesOf(shared), std::vector<std::string>{"v.KVF"});
    }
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
