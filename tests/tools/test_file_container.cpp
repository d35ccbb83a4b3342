#include "TempDir.h"
#include "tools/FileContainer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace kvf::tools;
using kvf::test::DataFile;
using kvf::test::ReadAll;
using kvf::test::TempDir;
using kvf::test::WriteAll;

namespace {

const std::string& kKey = kvf::test::kFixtureKey;

TEST(FileContainer, MatchesAnIndependentImplementationBothWays)
{
    TempDir dir;
    EXPECT_EQ(EncryptFile(DataFile("container.plain"), dir / "enc", kKey), 8205u);
    EXPECT_EQ(ReadAll(dir / "enc"), ReadAll(DataFile("container.encrypted")));
    EXPECT_EQ(DecryptFile(DataFile("container.encrypted"), dir / "dec", kKey), 8205u);
    EXPECT_EQ(ReadAll(dir / "dec"), ReadAll(DataFile("container.plain")));
}

TEST(FileContainer, RoundTripsKeepingTheLength)
{
    TempDir dir;
    // Around the block size, the 8192-byte chunk and the 256 KiB I/O buffer.
    for (std::size_t size : {0u, 1u, 7u, 8u, 9u, 8191u, 8192u, 8193u, 262144u, 262151u, 600001u}) {
        SCOPED_TRACE(size);
        std::string data(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = static_cast<char>((i * 7919) >> 3);
        }
        WriteAll(dir / "src", data);
        EncryptFile(dir / "src", dir / "enc", "");
        const std::string enc = ReadAll(dir / "enc");
        EXPECT_EQ(enc.size(), size);
        if (size >= 8) {
            EXPECT_NE(enc, data);
        }
        DecryptFile(dir / "enc", dir / "dec", "");
        EXPECT_EQ(ReadAll(dir / "dec"), data);
    }
}

TEST(FileContainer, RefusesToOverwriteItsOwnSource)
{
    TempDir dir;
    const std::string original = ReadAll(DataFile("container.plain"));
    WriteAll(dir / "f", original);
    std::filesystem::create_hard_link(dir / "f", dir / "hard");
    std::filesystem::create_symlink("f", dir / "soft");
    for (const char* dest : {"f", "hard", "soft", "./f"}) {
        SCOPED_TRACE(dest);
        EXPECT_THROW(EncryptFile(dir / "f", dir / dest, kKey), ContainerError);
        EXPECT_THROW(DecryptFile(dir / dest, dir / "f", kKey), ContainerError);
        EXPECT_EQ(ReadAll(dir / "f"), original);
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"f", "hard", "soft"}));
}

TEST(FileContainer, FailureLeavesNothingNewAndKeepsAnOldDestination)
{
    TempDir dir;
    WriteAll(dir / "src", "source bytes");
    WriteAll(dir / "old", "previous result");
    std::filesystem::create_directory(dir / "folder");
    const struct
    {
        std::filesystem::path source, destination;
        std::string message;
    } cases[] = {
        {dir / "none", dir / "old", "Cannot open file \"" + (dir / "none").string() + "\". No such file or directory"},
        {dir / "folder", dir / "old", "Cannot open file \"" + (dir / "folder").string() + "\". Is a directory"},
        {"/dev/null", dir / "old", "Cannot open file \"/dev/null\". It is not a regular file"},
        {dir / "src", dir / "gone" / "x",
         "Cannot create file \"" + (dir / "gone" / "x").string() + "\". No such file or directory"},
        {dir / "src", dir / "folder", "Cannot create file \"" + (dir / "folder").string() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            EncryptFile(c.source, c.destination, kKey);
            ADD_FAILURE() << "no error";
        } catch (const ContainerError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(ReadAll(dir / "old"), "previous result");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "old", "src"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

// Runs in a child process: the destination fills up (a file size limit) part-way through. Exits 0 when
// the failure was reported for the destination and the folder holds exactly what it held before.
[[noreturn]] void TransformPastSizeLimit(const TempDir& dir, ContainerDirection direction)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{300000, 300000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = true;
    for (const char* name : {"old", "new"}) {
        try {
            TransformFile(direction, dir / "src", dir / name, kKey);
            ok = false;
        } catch (const ContainerError& e) {
            ok = ok && std::string(e.what()) == "Cannot create file \"" + (dir / name).string() + "\". File too large";
        }
    }
    ok = ok && ReadAll(dir / "old") == "previous result" && dir.Entries() == std::vector<std::string>{"old", "src"};
    std::exit(ok ? 0 : 1);
}

TEST(FileContainer, WriteFailingPartWayLeavesNothingPartial)
{
    TempDir dir;
    WriteAll(dir / "src", std::string(1000003, 'p')); // several I/O buffers past the limit
    WriteAll(dir / "old", "previous result");
    for (const auto direction : {ContainerDirection::Encrypt, ContainerDirection::Decrypt}) {
        EXPECT_EXIT(TransformPastSizeLimit(dir, direction), ::testing::ExitedWithCode(0), "");
    }
}

TEST(FileContainer, ReplacesAnExistingDestinationOnSuccess)
{
    TempDir dir;
    WriteAll(dir / "dest", std::string(100000, 'z')); // longer than the result: nothing of it may remain
    EncryptFile(DataFile("container.plain"), dir / "dest", kKey);
    EXPECT_EQ(ReadAll(dir / "dest"), ReadAll(DataFile("container.encrypted")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"dest"});
}

TEST(FileContainer, ReportsProgressAndStopsLeavingNothingWhenTheReportThrows)
{
    TempDir dir;
    const std::uint64_t size = 3 * 1024 * 1024 + 5;
    WriteAll(dir / "src", std::string(size, 'p'));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    EncryptFile(dir / "src", dir / "enc", kKey);
    TransformFile(ContainerDirection::Encrypt, dir / "src", dir / "reported", kKey,
                  [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); });
    EXPECT_EQ(ReadAll(dir / "reported"), ReadAll(dir / "enc"));
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(std::uint64_t{0}, size));
    EXPECT_EQ(reports.back(), std::make_pair(size, size));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GT(reports[i].first, reports[i - 1].first);
    }

    struct Stop
    {
    };
    WriteAll(dir / "old", "previous result");
    EXPECT_THROW(TransformFile(ContainerDirection::Decrypt, dir / "src", dir / "old", kKey,
                               [](std::uint64_t done, std::uint64_t) {
                                   if (done > 0) {
                                       throw Stop{};
                                   }
                               }),
                 Stop);
    EXPECT_EQ(ReadAll(dir / "old"), "previous result");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"enc", "old", "reported", "src"}));
}

} // namespace
