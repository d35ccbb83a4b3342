// Runs the real kvf-cli as a process, without a controlling terminal, on temporary files.

#include "tests/vault/TempDir.h"
#include "vault/FieldRule.h"
#include "vault/VaultFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using kvf::test::DataFile;
using kvf::test::ReadAll;
using kvf::test::TempDir;
using kvf::test::WriteAll;

namespace {

// exitCode stays -1 when the process did not exit normally, for example when a signal ended it, so
// it can match no expected code. out and err hold the whole files.
struct Outcome
{
    int exitCode = -1;
    std::string out, err;
};

// Starts kvf-cli with input on standard input and the outputs in io; returns its process id.
pid_t StartCli(const TempDir& io, const std::vector<std::string>& args, const std::string& input)
{
    // The input is written before the fork so the child reads a regular file as standard input and
    // sees end of file after it.
    WriteAll(io / "in", input);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid(); // no controlling terminal: the key can only come from --key-stdin
        // Each run gets a fresh TempDir, so these three files belong to this run alone.
        const int in = ::open((io / "in").c_str(), O_RDONLY);
        const int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // argv[0] is the program path itself. execv takes char*, hence the const_cast. The strings
        // live in the caller's vector, which the child still holds until exec.
        std::vector<char*> argv{const_cast<char*>(KVF_CLI)};
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(KVF_CLI, argv.data());
        ::_exit(127);
    }
    // The parent returns at once without waiting; the caller must reap pid with waitpid.
    return pid;
}

Outcome RunCli(const std::vector<std::string>& args, const std::string& input = "")
{
    TempDir io;
    const pid_t pid = StartCli(io, args, input);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run ended by a signal reports -1; both outputs are read only after the child is gone, so
    // they are complete.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(io / "out"), ReadAll(io / "err")};
}

const std::string kKeyLine = "Schl\xC3\xBCssel\xE2\x82\xAC\n"; // the fixtures' key, typed as UTF-8
// The exact JSON that exporting example.KVF prints, including the all-empty account and the
// trailing newline. Import tests feed it back and expect the fixture's bytes.
const std::string kFixtureJson =
    R"({"accounts":[{"type":"Web","username":"anna","password":"pässwörd€"},{"type":"","username":"","password":""},)"
    R"({"type":"Bank","username":"jürgen","password":"Œuvre–2"}],"bookmarks":[{"url":"https://example.org/ü",)"
    R"("category":"News"}],"notes":[{"text":"Café at 10","date":"12/12/2026"},{"text":"Rückruf","date":"01/01/2027"}]})"
    "\n";

// Each row gives the arguments, standard input, exit code and substrings expected on both streams.
// The codes seen here are 0 for success, 2 for usage errors, 3 for a wrong key and 1 for file or
// key-input failures.
TEST(KvfCli, ExitCodesAndMessages)
{
    const std::string example = DataFile("example.KVF").string();
    const std::string missing = "/nonexistent/x.KVF";
    const struct
    {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string stdoutHas, stderrHas;
    } cases[] = {
        {{"--help"}, "", 0, "Usage: kvf-cli", ""},
        {{"--version"}, "", 0, std::string("kvf-cli ") + KVF_VERSION + "\n", ""},
        {{}, "", 2, "", "no command given"},
        {{"frobnicate"}, "", 2, "", "unknown command frobnicate"},
        {{"export"}, "", 2, "", "export takes one vault file"},
        {{"encrypt", "a"}, "", 2, "", "encrypt takes a source file and a destination file"},
        {{"--verbose", "export", example}, "", 2, "", "unknown option --verbose"},
        {{"--key=secret", "export", example}, "", 2, "", "never taken from the command line"},
        {{"--no-key", "import", "a", "b"}, "", 2, "", "--no-key applies to export only"},
        {{"--key-stdin", "export", example}, kKeyLine, 0, kFixtureJson, ""},
        {{"export", "--key-stdin", example}, "Schl\xC3\xBCssel\xE2\x82\xAC\r\nignored\n", 0, kFixtureJson, ""},
        {{"--key-stdin", "export", example}, "Schl\xC3\xBCssel\xE2\x82\xAC", 0, kFixtureJson, ""}, // no line end
        {{"--key-stdin", "export", example}, "wrong\n", 3, "", "Invalid Key"},
        {{"--key-stdin", "export", example}, "\n", 3, "", "Invalid Key"}, // the empty key is a key
        {{"--no-key", "export", DataFile("plain.KVF").string()}, "", 0, kFixtureJson, ""},
        {{"--no-key", "export", example}, "", 3, "", "Invalid Key"},
        {{"--key-stdin", "export", DataFile("empty.KVF").string()},
         "\n",
         0,
         "{\"accounts\":[],\"bookmarks\":[],\"notes\":[]}\n",
         ""},
        {{"--key-stdin", "export", missing},
         kKeyLine,
         1,
         "",
         "Cannot open file \"" + missing + "\". No such file or directory"},
        {{"--key-stdin", "export", example}, "", 1, "", "No key on standard input"},
        {{"--key-stdin", "export", example},
         "\xE4\xB8\xAD\n",
         1,
         "",
         "\"\xE4\xB8\xAD\" (U+4E2D), which Windows-1252 cannot hold"},
        {{"--key-stdin", "export", example}, "\xC3\n", 1, "", "not valid UTF-8"},
        {{"export", example}, "", 1, "", "No terminal to read the key from"},
        {{"--key-stdin", "export", example}, std::string(64 * 1024 + 1, 'k') + "\n", 1, "", "longer than 64 KiB"},
        {{"--key-stdin", "export", example}, std::string(64 * 1024, 'k') + "\n", 3, "", "Invalid Key"},
        // Files under /proc report a size of 0: their output would be empty.
        {{"--key-stdin", "encrypt", "/proc/self/status", "/nonexistent/out"},
         kKeyLine,
         1,
         "",
         "Cannot open file \"/proc/self/status\". It reports a size of 0 but holds data"},
        {{"generate", "0"}, "", 2, "", "LENGTH must be a whole number from 1 to 4096"},
        {{"generate", "4097"}, "", 2, "", "LENGTH must be a whole number from 1 to 4096"},
        {{"generate", "99999999999999999999"}, "", 2, "", "LENGTH must be a whole number from 1 to 4096"},
        {{"generate", "-5"}, "", 2, "", "unknown option -5"},
        {{"generate", "12x"}, "", 2, "", "LENGTH must be a whole number from 1 to 4096"},
        {{"generate", "8", "9"}, "", 2, "", "generate takes at most a length"},
    };
    for (const auto& c : cases) {
        // Joins the arguments with spaces for the trace; the trailing space is harmless.
        std::string cmd;
        for (const auto& a : c.args) {
            cmd += a + " ";
        }
        SCOPED_TRACE(cmd);
        const Outcome o = RunCli(c.args, c.input);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        // find of an empty expectation returns 0, so an empty stdoutHas or stderrHas always passes
        // and checks nothing.
        EXPECT_NE(o.out.find(c.stdoutHas), std::string::npos) << o.out;
        EXPECT_NE(o.err.find(c.stderrHas), std::string::npos) << o.err;
        // Every failure must leave standard output empty, so no partial JSON reaches a caller.
        if (c.exitCode != 0) {
            EXPECT_EQ(o.out, "");
        }
    }
}

// One line: the password, of the asked length (20 by default), storable in a vault.
TEST(KvfCli, GeneratePrintsAStorablePasswordOfTheAskedLength)
{
    // Each pair is the arguments and the expected length; without a length, 20 is printed.
    for (const auto& [args, length] : {std::pair{std::vector<std::string>{"generate"}, 20u},
                                       std::pair{std::vector<std::string>{"generate", "1"}, 1u},
                                       std::pair{std::vector<std::string>{"generate", "4096"}, 4096u}}) {
        const Outcome o = RunCli(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        // ASSERT, not EXPECT: a shorter output must stop before substr and back read the wrong
        // characters.
        ASSERT_EQ(o.out.size(), length + 1);
        EXPECT_EQ(o.out.back(), '\n');
        const std::string password = o.out.substr(0, length);
        // Space, '|' and newline must not appear in the password.
        EXPECT_EQ(password.find_first_of(" |\n"), std::string::npos) << password;
        // FindUnstorable gives a false value when every character can be stored in a vault.
        EXPECT_FALSE(kvf::vault::FindUnstorable(password)) << password;
    }
    // Two runs must print different passwords; identical output would fail.
    EXPECT_NE(RunCli({"generate"}).out, RunCli({"generate"}).out);
}

TEST(KvfCli, ImportWritesWhatTheProgramWrites)
{
    TempDir dir;
    WriteAll(dir / "in.json", kFixtureJson);
    // The imported vault must equal the fixture byte for byte, so import from the same JSON with
    // the same key gives the same file.
    const Outcome o = RunCli({"--key-stdin", "import", (dir / "in.json").string(), (dir / "v.KVF").string()}, kKeyLine);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadAll(dir / "v.KVF"), ReadAll(DataFile("example.KVF")));
    // Only the input and the vault remain: no temporary or backup file is left.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.json", "v.KVF"}));
}

// Each refused import must leave the old vault bytes and exit 1. In the truncated JSON,
// "{"notes":[" is 10 characters, so input ends at column 11.
TEST(KvfCli, RefusedImportLeavesTheVaultAlone)
{
    TempDir dir;
    const auto vault = dir / "v.KVF";
    WriteAll(vault, "old");
    const struct
    {
        std::string json;
        std::string message;
    } cases[] = {
        {R"({"accounts":[{"type":"a","username":"b","password":"1µ2"}]})",
         "account 1, field \"password\": The character \"µ\" (U+00B5) cannot be stored in a vault"},
        {R"({"notes":[{"text":"🔑","date":""}]})", "note 1, field \"text\": The character \"🔑\" (U+1F511)"},
        {R"({"notes":[)", "Invalid JSON at line 1, column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        WriteAll(dir / "in.json", c.json);
        const Outcome o = RunCli({"--key-stdin", "import", (dir / "in.json").string(), vault.string()}, kKeyLine);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(ReadAll(vault), "old");
    }
    // A missing JSON file is refused the same way, and no new file appears.
    const Outcome o = RunCli({"--key-stdin", "import", (dir / "none.json").string(), vault.string()}, kKeyLine);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("Cannot open file \"" + (dir / "none.json").string() + "\". No such file or directory"),
              std::string::npos);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"in.json", "v.KVF"}));
}

// Round trip through a different key: exporting the re-imported vault under "other" must give the
// same JSON, so the export does not depend on the key.
TEST(KvfCli, ExportAndImportRoundTrip)
{
    TempDir dir;
    const Outcome exported = RunCli({"--key-stdin", "export", DataFile("example.KVF").string()}, kKeyLine);
    ASSERT_EQ(exported.exitCode, 0);
    WriteAll(dir / "backup.json", exported.out);
    ASSERT_EQ(
        RunCli({"--key-stdin", "import", (dir / "backup.json").string(), (dir / "v.KVF").string()}, "other\n").exitCode,
        0);
    const Outcome again = RunCli({"--key-stdin", "export", (dir / "v.KVF").string()}, "other\n");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, exported.out);
}

// Exit code 4 means the vault may be damaged but was read. Standard error must match the message
// exactly, and standard output still starts with the accounts array.
TEST(KvfCli, ExportOfADamagedVaultWritesEveryRecordAndExitsFour)
{
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"damaged.KVF", "kvf-cli: The vault may be damaged. 2 lines may be damaged (lines 4, 5): they are loaded as "
                        "they read. Section markers are missing or out of order. What can be read: 4 accounts, "
                        "1 bookmark, 2 notes.\n"},
        {"damaged_base64.KVF", "kvf-cli: The vault may be damaged. 1 line may be damaged (line 2): it is loaded as it "
                               "reads. What can be read: 3 accounts, 1 bookmark, 2 notes.\n"},
        {"truncated.KVF", "kvf-cli: The vault may be damaged. 1 line may be damaged (line 6): it is loaded as it "
                          "reads. Section markers are missing or out of order. What can be read: 3 accounts, "
                          "1 bookmark, 0 notes.\n"},
        // Vaults no Save writes: every record of the lenient reading comes out.
        {"odd_shapes.KVF", "kvf-cli: The vault may be damaged. 12 lines may be damaged (lines 2, 3, 4, 5, 6, ...): "
                           "they are loaded as they read. What can be read: 6 accounts, 3 bookmarks, 4 notes.\n"},
        {"odd_appended.KVF", "kvf-cli: The vault may be damaged. 3 lines may be damaged (lines 2, 4, 6): they are "
                             "loaded as they read. What can be read: 1 account, 1 bookmark, 1 note.\n"},
        {"odd_unpadded.KVF", "kvf-cli: The vault may be damaged. 1 line may be damaged (line 6): it is loaded as it "
                             "reads. What can be read: 1 account, 1 bookmark, 1 note.\n"},
        {"odd_signs.KVF", "kvf-cli: The vault may be damaged. 2 lines may be damaged (lines 2, 4): they are loaded as "
                          "they read. What can be read: 1 account, 1 bookmark, 1 note.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = RunCli({"--key-stdin", "export", DataFile(c.file).string()}, kKeyLine);
        EXPECT_EQ(o.exitCode, 4);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out.rfind("{\"accounts\":[", 0), 0u) << o.out;
    }
    const Outcome o = RunCli({"--key-stdin", "export", DataFile("damaged.KVF").string()}, kKeyLine);
    // A record from the damaged file still reaches the JSON.
    EXPECT_NE(o.out.find("\"url\":\"https://example.org/ü\""), std::string::npos);
    // A wrong key is still exit 3 on a damaged vault.
    EXPECT_EQ(RunCli({"--key-stdin", "export", DataFile("damaged.KVF").string()}, "wrong\n").exitCode, 3);
    const Outcome unpadded = RunCli({"--key-stdin", "export", DataFile("odd_unpadded.KVF").string()}, kKeyLine);
    // The unpadded fixture's note must come out with its text and date.
    EXPECT_NE(unpadded.out.find("{\"text\":\"Zahnarzt\",\"date\":\"03/04/2027\"}"), std::string::npos) << unpadded.out;
}

// The harness's time limit catches a hang: a FIFO without a writer, or /dev/zero read without end.
TEST(KvfCli, RefusesWhatIsNotARegularFileAtOnce)
{
    TempDir dir;
    // A FIFO with no writer would block an open for reading, and /dev/zero never ends, so both
    // must be refused before they are read.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::string& path : {(dir / "pipe").string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const std::string refused = "Cannot open file \"" + path + "\". It is not a regular file";
        Outcome o = RunCli({"--key-stdin", "export", path}, kKeyLine);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(refused), std::string::npos) << o.err;
        o = RunCli({"--key-stdin", "import", path, (dir / "v.KVF").string()}, kKeyLine);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(refused), std::string::npos) << o.err;
        o = RunCli({"--key-stdin", "decrypt", path, (dir / "out").string()}, kKeyLine);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.err.find(refused), std::string::npos) << o.err;
    }
    // No refused command created a file; only the FIFO remains.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"pipe"}));
}

// The empty key protects nothing: refused where it would protect something, taken where it opens.
TEST(KvfCli, EmptyKeyIsRefusedForImportAndEncrypt)
{
    TempDir dir;
    WriteAll(dir / "in.json", kFixtureJson);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--key-stdin", "import", (dir / "in.json").string(), (dir / "v.KVF").string()},
             {"--key-stdin", "encrypt", DataFile("container.plain").string(), (dir / "out").string()}}) {
        SCOPED_TRACE(args[1]);
        // "\n" and "\r\n" are empty keys. For "", *empty is '\0', which selects the no-key message
        // instead.
        for (const char* empty : {"\n", "\r\n", ""}) {
            const Outcome o = RunCli(args, empty);
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_NE(o.err.find(*empty ? "kvf-cli: The key is empty: an empty key protects nothing\n"
                                        : "No key on standard input"),
                      std::string::npos)
                << o.err;
        }
    }
    // Neither the vault nor the encrypted output was created.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.json"});
    // decrypt accepts the empty key on this fixture and exits 0.
    EXPECT_EQ(RunCli({"--key-stdin", "decrypt", DataFile("container.encrypted").string(), (dir / "out").string()}, "\n")
                  .exitCode,
              0);
}

// A key line without end, as /dev/zero gives, is refused early instead of being read into memory.
TEST(KvfCli, KeyFromDevZeroIsRefused)
{
    // Forked by hand because standard input must be /dev/zero itself, which StartCli's input file
    // cannot give.
    TempDir io;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int zero = ::open("/dev/zero", O_RDONLY);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(zero, 0);
        ::dup2(err, 2);
#if !defined(__SANITIZE_ADDRESS__)
        // Without the cap the read would fail here for want of memory; AddressSanitizer's shadow memory
        // needs more address space than this, so its build relies on the exit status and message alone.
        const rlimit memory{512 * 1024 * 1024, 512 * 1024 * 1024};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        ::execl(KVF_CLI, KVF_CLI, "--key-stdin", "export", DataFile("example.KVF").c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // ASSERT because a child ended by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadAll(io / "err"), "kvf-cli: The key line is longer than 64 KiB\n");
}

// Destinations that are not regular files are never replaced, whichever command writes them: a FIFO, a
// device (a copy of /dev/null, made where root may), a folder, and a link to any of them.
TEST(KvfCli, DestinationsThatAreNotRegularFilesAreRefused)
{
    TempDir dir;
    WriteAll(dir / "in.json", kFixtureJson);
    const std::string enc = (dir / "c.enc").string();
    // Makes a valid encrypted file first, so decrypt reaches the point of writing its destination.
    ASSERT_EQ(RunCli({"--key-stdin", "encrypt", DataFile("container.plain").string(), enc}, kKeyLine).exitCode, 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "fifo", dir / "link");
    std::vector<std::string> nodes = {"fifo", "folder", "link"};
    // mknod succeeds only where the process may create devices; otherwise the test runs without
    // "null".
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        nodes.push_back("null");
    }
    for (const auto& node : nodes) {
        const std::string dest = (dir / node).string();
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"--key-stdin", "decrypt", enc, dest},
                 {"--key-stdin", "encrypt", DataFile("container.plain").string(), dest},
                 {"--key-stdin", "import", (dir / "in.json").string(), dest}}) {
            SCOPED_TRACE(args[1] + " into " + node);
            // Every command must fail with the create message for each kind of node.
            const Outcome o = RunCli(args, kKeyLine + kKeyLine);
            EXPECT_EQ(o.exitCode, 1);
            EXPECT_NE(o.err.find("Cannot create file \"" + dest + "\""), std::string::npos) << o.err;
        }
    }
    // Zero-initialised, then filled by lstat.
    struct stat st
    {
    };
    // lstat and not stat, so the link itself is checked rather than the FIFO it points to.
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (nodes.back() == "null") {
        ASSERT_EQ(::lstat((dir / "null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // Five entries are in.json, c.enc, fifo, folder and link, plus null where mknod worked. Any
    // other entry is a leftover.
    EXPECT_EQ(dir.Entries().size(), 5u + (nodes.back() == "null" ? 1u : 0u)) << "nothing was left beside them";
}

TEST(KvfCli, ImportReadsJsonWithAByteOrderMark)
{
    TempDir dir;
    // A UTF-8 byte order mark before the same JSON must give a vault byte-identical to the
    // fixture, so the mark is skipped.
    WriteAll(dir / "in.json", "\xEF\xBB\xBF" + kFixtureJson);
    const Outcome o = RunCli({"--key-stdin", "import", (dir / "in.json").string(), (dir / "v.KVF").string()}, kKeyLine);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadAll(dir / "v.KVF"), ReadAll(DataFile("example.KVF")));
}

// True once the process holds a file in folder open (its output); false when it ended first.
bool WaitForOutputOpen(pid_t pid, const std::filesystem::path& folder)
{
    // Each entry under /proc/<pid>/fd is a link to a file the process holds open.
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    // Gives up after 20000 polls of 500 µs each, about ten seconds.
    for (int i = 0; i < 20000; ++i) {
        std::error_code ec;
        // The error_code overload makes a vanished process yield no entries instead of an
        // exception.
        for (const auto& fd : std::filesystem::directory_iterator(fdDir, ec)) {
            const auto target = std::filesystem::read_symlink(fd.path(), ec).string();
            // The "/" suffix keeps a sibling folder whose name begins the same way from matching.
            if (!ec && target.rfind(folder.string() + "/", 0) == 0) {
                return true;
            }
        }
        int status = 0;
        // WNOHANG reaps a child that has ended. After false, the caller must not wait for it
        // again, which is why the waitpid below is inside the if.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        ::usleep(500);
    }
    return false;
}

// kvf-cli killed while it writes: whatever the signal and the moment, nothing is left beside the
// destination (no plain text, no partial copy), and the destination is either absent or whole.
TEST(KvfCli, KilledDecryptOrImportLeavesNothingBesideTheDestination)
{
    TempDir src;
    // 8 MiB plus 5 bytes; byte i is (i * 131) >> 3 truncated to char, so i = 1 gives 16.
    std::string big(8 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>((i * 131) >> 3);
    }
    WriteAll(src / "big.bin", big);
    std::string json = R"({"accounts":[)";
    // 20000 accounts make the import write long enough for a signal to arrive while it writes.
    for (int i = 0; i < 20000; ++i) {
        json += (i ? "," : "") + std::string(R"({"type":"t","username":"user )") + std::to_string(i) +
                R"(","password":"secret password"})";
    }
    json += "]}";
    WriteAll(src / "in.json", json);

    const struct
    {
        const char* name;
        std::vector<std::string> args; // the destination is appended
        std::string output;
    } commands[] = {
        {"decrypt", {"--key-stdin", "decrypt", (src / "big.bin").string()}, "out.bin"},
        {"import", {"--key-stdin", "import", (src / "in.json").string()}, "v.KVF"},
    };
    for (const auto& command : commands) {
        // Four signals times two delays give eight runs for each command.
        for (const int sig : {SIGKILL, SIGINT, SIGTERM, SIGHUP}) {
            for (const int delayMs : {0, 40}) {
                SCOPED_TRACE(std::string(command.name) + " signal " + std::to_string(sig) + " after " +
                             std::to_string(delayMs) + " ms");
                TempDir io;
                TempDir dest;
                auto args = command.args;
                args.push_back((dest / command.output).string());
                const pid_t pid = StartCli(io, args, kKeyLine);
                // The signal is sent only once the destination folder holds an open file. A
                // process that finished first was already reaped, and its result is checked the
                // same way.
                if (WaitForOutputOpen(pid, dest.Path())) {
                    ::usleep(static_cast<useconds_t>(delayMs) * 1000);
                    ::kill(pid, sig);
                    int status = 0;
                    ::waitpid(pid, &status, 0);
                }
                const auto entries = dest.Entries();
                // The destination folder holds nothing, or only the final output name.
                EXPECT_TRUE(entries.empty() || entries == std::vector<std::string>{command.output})
                    << ::testing::PrintToString(entries);
                if (!entries.empty() && std::string(command.name) == "decrypt") {
                    // A decrypt output that exists must be complete, never truncated.
                    EXPECT_EQ(std::filesystem::file_size(dest / command.output), big.size());
                }
            }
        }
    }
}

TEST(KvfCli, EncryptsAndDecryptsInTheContainerFormat)
{
    TempDir dir;
    const auto plain = DataFile("container.plain").string();
    Outcome o = RunCli({"--key-stdin", "encrypt", plain, (dir / "enc").string()}, kKeyLine);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // Encrypting the plain fixture with the fixture key must reproduce the encrypted fixture
    // exactly.
    EXPECT_EQ(ReadAll(dir / "enc"), ReadAll(DataFile("container.encrypted")));
    o = RunCli({"--key-stdin", "decrypt", (dir / "enc").string(), (dir / "dec").string()}, kKeyLine);
    ASSERT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(ReadAll(dir / "dec"), ReadAll(DataFile("container.plain")));

    // Decrypting a file onto itself is refused, and the source is left unchanged.
    o = RunCli({"--key-stdin", "decrypt", (dir / "enc").string(), (dir / "enc").string()}, kKeyLine);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("It is the source file itself"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(dir / "enc"), ReadAll(DataFile("container.encrypted")));
    // Only dec and enc remain, with no temporary file beside them.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dec", "enc"}));
}

} // namespace
