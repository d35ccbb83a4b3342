#include "TempDir.h"
#include "vault/VaultFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kvf::vault;
using kvf::test::DataFile;
using kvf::test::ReadAll;
using kvf::test::TempDir;
using kvf::test::WriteAll;

namespace {

// The records and key of the fixtures (Windows-1252), as make_fixtures.py writes them.
const std::string& kKey = kvf::test::kFixtureKey;

Records FixtureRecords()
{
    Records r;
    r.accounts = {{"Web", "anna", "p\xE4ssw\xF6rd\x80"},
                  {"", "", ""},
                  {"Bank", "j\xFCrgen",
                   "\x8Cuvre\x96"
                   "2"}};
    r.bookmarks = {{"https://example.org/\xFC", "News"}};
    r.notes = {{"Caf\xE9 at 10", "12/12/2026"},
               {"R\xFC"
                "ckruf",
                "01/01/2027"}};
    return r;
}

TEST(VaultFile, LoadsAVaultWrittenElsewhereWhateverItsLineEndings)
{
    for (const char* name : {"example.KVF", "example_lf.KVF", "example_cr.KVF"}) {
        SCOPED_TRACE(name);
        const auto result = LoadVault(DataFile(name), kKey);
        EXPECT_TRUE(result.markerFound);
        EXPECT_EQ(result.records, FixtureRecords());
    }
}

TEST(VaultFile, SavesTheSameBytesAsAnIndependentImplementation)
{
    TempDir dir;
    Lines memo;
    SaveVault(dir / "v.KVF", FixtureRecords(), kKey, &memo);
    EXPECT_EQ(ReadAll(dir / "v.KVF"), ReadAll(DataFile("example.KVF")));
    EXPECT_EQ(memo, SplitLines(ReadAll(DataFile("example.KVF"))));
    EXPECT_EQ(memo[2], "\xB5\xB5\xB5"); // the all-empty account is too short to encrypt

    SaveVault(dir / "empty.KVF", {}, "");
    const std::string empty = ReadAll(dir / "empty.KVF");
    EXPECT_EQ(empty, ReadAll(DataFile("empty.KVF")));
    EXPECT_EQ(empty.size(), 3u * (12 + 2)); // three markers of 9 bytes, 12 Base64 characters each
}

TEST(VaultFile, KeyDecidesWhetherTheMarkersAreFound)
{
    const struct
    {
        const char* file;
        std::optional<std::string> key;
        bool loads;
    } cases[] = {
        {"example.KVF", "Schl\xFCssel", false}, // one character short
        {"example.KVF", "", false},
        {"example.KVF", std::nullopt, false}, // prompt cancelled on an encrypted vault
        {"plain.KVF", std::nullopt, true},    // saved without a key, loaded the same way
        {"plain.KVF", kKey, false},
        {"empty.KVF", "", true},
        {"container.plain", kKey, false}, // no vault at all
        {"container.plain", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.key ? " key " + *c.key : " no key"));
        const auto key = c.key ? std::optional<std::string_view>(*c.key) : std::nullopt;
        const auto result = LoadVault(DataFile(c.file), key);
        EXPECT_EQ(result.markerFound, c.loads);
        if (!c.loads) {
            EXPECT_EQ(result.records, Records{});
        } else if (std::string(c.file) == "plain.KVF") {
            EXPECT_EQ(result.records, FixtureRecords());
        }
    }
}

TEST(VaultFile, DamageGarblesOneLineAndTheStartOfTheNext)
{
    Lines good = ReadLines(DataFile("example.KVF"));
    Lines bad = ReadLines(DataFile("damaged.KVF"));
    ASSERT_EQ(good.size(), bad.size());
    DecryptLines(good, kKey);
    DecryptLines(bad, kKey);
    const std::size_t damaged = 3; // the third account; the bookmarks marker follows it
    for (std::size_t i = 0; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == damaged) {
            EXPECT_NE(bad[i], good[i]);
            EXPECT_EQ(bad[i].substr(0, 12), good[i].substr(0, 12)); // before the altered byte
        } else if (i == damaged + 1) {
            EXPECT_NE(bad[i].substr(0, 8), good[i].substr(0, 8));
            EXPECT_EQ(bad[i].substr(8), good[i].substr(8));
        } else {
            EXPECT_EQ(bad[i], good[i]);
        }
    }
}

// Each kind of damage, made by make_fixtures.py from example.KVF: reported with its line numbers, and
// every line of a section loaded as it reads (the lost accounts marker and bookmarks marker are
// salvaged by Save's order).
TEST(VaultFile, DamageIsReportedWithItsLinesAndEveryLineIsLoaded)
{
    const Records all = FixtureRecords();
    const struct
    {
        const char* file;
        std::vector<std::size_t> lines;
        std::size_t leftOut;
        bool markersOutOfOrder;
        std::size_t accounts, bookmarks, notes;
    } cases[] = {
        // The garbled third account and the garbled bookmarks marker after it are loaded as accounts.
        {"damaged.KVF", {4, 5}, 0, true, 4, 1, 2},
        {"damaged_accounts_marker.KVF", {1}, 1, true, 3, 1, 2}, // first account's type garbled
        {"damaged_bookmarks_marker.KVF", {5}, 0, true, 4, 1, 2},
        {"damaged_notes_marker.KVF", {7}, 0, true, 3, 4, 0}, // notes cannot be told from bookmarks
        {"damaged_base64.KVF", {2}, 0, false, 3, 1, 2},
        {"truncated.KVF", {6}, 0, true, 3, 1, 0}, // the bookmark cut in half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = LoadVault(DataFile(c.file), kKey);
        EXPECT_TRUE(result.markerFound);
        EXPECT_TRUE(result.Damaged());
        EXPECT_EQ(result.damage.firstLines, c.lines);
        EXPECT_EQ(result.damage.damagedLines, c.lines.size());
        EXPECT_EQ(result.damage.leftOutLines, c.leftOut);
        EXPECT_EQ(result.damage.markersOutOfOrder, c.markersOutOfOrder);
        EXPECT_EQ(result.records.accounts.size(), c.accounts);
        EXPECT_EQ(result.records.bookmarks.size(), c.bookmarks);
        EXPECT_EQ(result.records.notes.size(), c.notes);
    }
    // The salvaged accounts keep everything past the garbled first 8 bytes.
    const auto salvaged = LoadVault(DataFile("damaged_accounts_marker.KVF"), kKey).records;
    EXPECT_EQ(salvaged.accounts[0].password, all.accounts[0].password);
    EXPECT_EQ(salvaged.accounts[2], all.accounts[2]);
    EXPECT_EQ(salvaged.notes, all.notes);
    // A foreign character garbles a few bytes of its line; the record is there, the others are exact.
    const auto foreign = LoadVault(DataFile("damaged_base64.KVF"), kKey).records;
    EXPECT_NE(foreign.accounts[0], all.accounts[0]);
    EXPECT_EQ(std::vector(foreign.accounts.begin() + 1, foreign.accounts.end()),
              std::vector(all.accounts.begin() + 1, all.accounts.end()));

    // A clean vault and a wrong key are as before: no damage, or no vault at all.
    EXPECT_FALSE(LoadVault(DataFile("example.KVF"), kKey).Damaged());
    const auto wrongKey = LoadVault(DataFile("damaged.KVF"), std::string_view("wrong"));
    EXPECT_FALSE(wrongKey.markerFound);
    EXPECT_FALSE(wrongKey.Damaged());
}

// The records of NAME.expected, which make_fixtures.py writes from its own lenient reading.
Records ExpectedRecords(const char* file)
{
    const auto unhex = [](std::string_view hex) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        }
        return bytes;
    };
    Records r;
    std::string name = file;
    name.replace(name.size() - 4, 4, ".expected");
    for (const auto& row : SplitLines(ReadAll(DataFile(name.c_str())))) {
        std::array<SecureString, 3> fields;
        std::size_t start = 2;
        for (std::size_t f = 0; f < 3 && start <= row.size(); ++f) {
            const std::size_t comma = std::min(row.find(',', start), row.size());
            fields[f] = SecureString(unhex(row.View().substr(start, comma - start)));
            start = comma + 1;
        }
        AppendRecord(r,
                     row[0] == 'A'   ? Section::Accounts
                     : row[0] == 'B' ? Section::Bookmarks
                                     : Section::Notes,
                     fields);
    }
    return r;
}

// Vaults no Save writes (lines of every shape, junk appended, padding stripped, fields holding control
// characters): every record the lenient reading gives is loaded, and the odd lines are reported.
TEST(VaultFile, OddVaultsGiveEveryRecordOfTheLenientReadingAndAreReported)
{
    const struct
    {
        const char* file;
        std::vector<std::size_t> lines;
        std::size_t damaged;
    } cases[] = {
        {"odd_shapes.KVF", {2, 3, 4, 5, 6}, 12},
        {"odd_appended.KVF", {2, 4, 6}, 3},
        {"odd_unpadded.KVF", {6}, 1},
        {"odd_signs.KVF", {2, 4}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = LoadVault(DataFile(c.file), kKey);
        EXPECT_TRUE(result.Damaged());
        EXPECT_EQ(result.records, ExpectedRecords(c.file));
        EXPECT_EQ(result.damage.firstLines, c.lines);
        EXPECT_EQ(result.damage.damagedLines, c.damaged);
        EXPECT_EQ(result.damage.leftOutLines, 0u);
        EXPECT_FALSE(result.damage.markersOutOfOrder);
    }
    EXPECT_EQ(LoadVault(DataFile("odd_shapes.KVF"), kKey).records.accounts.size(), 6u);
}

// One Base64 character of example.KVF changed to the next one of the alphabet, at every position: the
// change garbles its byte and the next 8 bytes of the chain. Each change either leaves the records as
// they were (it touched only padding bits) or is reported; garbled records are never loaded silently
// where the garbling shows as a control character, an undefined byte or a broken shape.
TEST(VaultFile, OneChangedCharacterIsReportedOrHarmless)
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string original = ReadAll(DataFile("example.KVF"));
    VaultCipher cipher(kKey);
    const Records all = FixtureRecords();
    const auto load = [&cipher](std::string_view bytes) { return ParseFileBytes(bytes, &cipher); };

    // Chosen changes (line and column, from 1 and 0) and the lines they are reported on.
    enum Outcome { Reported, Harmless, Silent };
    const struct
    {
        std::size_t line, column;
        Outcome outcome;
        std::vector<std::size_t> reported;
    } cases[] = {
        {1, 0, Reported, {1}},     // the accounts marker: salvaged by Save's order, every record kept
        {2, 4, Reported, {2}},     // the first account: a control character or a broken shape
        {2, 24, Reported, {2, 4}}, // near the end: the chain runs on past the stored "µµµ" into line 4
        {4, 20, Reported, {4, 5}}, // the third account and the bookmarks marker after it
        {5, 2, Reported, {5, 6}},  // the bookmarks marker and the bookmark after it
        {7, 5, Reported, {7, 8}},  // the notes marker and the first note
        {8, 20, Reported, {8}},    {2, 25, Harmless, {}}, // only the padding bits of the last group
        {8, 14, Silent, {}},                              // garbled into printable letters: only a checksum could tell
    };
    const auto lines = SplitLines(original);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", column " << c.column);
        std::size_t offset = 0;
        for (std::size_t i = 0; i + 1 < c.line; ++i) {
            offset += lines[i].size() + 2;
        }
        std::string changed = original;
        char& ch = changed[offset + c.column];
        ch = kAlphabet[(kAlphabet.find(ch) + 1) % kAlphabet.size()];
        const auto result = load(changed);
        EXPECT_EQ(result.Damaged(), c.outcome == Reported);
        EXPECT_EQ(result.damage.firstLines, c.reported);
        if (c.outcome != Reported) {
            EXPECT_EQ(result.records == all, c.outcome == Harmless);
        }
    }
    EXPECT_EQ(load(original).records, all);

    std::size_t harmless = 0, reported = 0, silent = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const std::size_t at = kAlphabet.find(original[i]);
        if (at == std::string_view::npos) {
            continue; // line ends, padding and the stored "µµµ"
        }
        std::string changed = original;
        changed[i] = kAlphabet[(at + 1) % kAlphabet.size()];
        const auto result = load(changed);
        ASSERT_TRUE(result.markerFound || result.Damaged());
        if (result.Damaged()) {
            ++reported;
        } else if (result.records == all) {
            ++harmless;
        } else {
            ++silent;
        }
    }
    std::printf("one changed character: %zu reported, %zu harmless, %zu garbled without a report\n", reported, harmless,
                silent);
    EXPECT_LE(silent * 10, reported + harmless + silent) << "more than 1 in 10 changes garble records silently";
}

TEST(VaultFile, RoundTripsEveryStorableByteUnderAnyKey)
{
    std::string bytes;
    for (int b = 32; b < 256; ++b) {
        if (b != 0xB5 && b != 129 && b != 141 && b != 143 && b != 144 && b != 157) {
            bytes += static_cast<char>(b);
        }
    }
    Records r;
    r.accounts = {{bytes, "", bytes.substr(100)}, {"", "", ""}, {"a", "", ""}};
    r.bookmarks = {{"", ""}, {bytes.substr(0, 5), bytes}};
    r.notes = {{bytes.substr(7, 3), "x"}};
    TempDir dir;
    for (const std::string& key : {std::string(), std::string("k"), kKey, std::string(300, '\xE9')}) {
        SaveVault(dir / "v.KVF", r, key);
        const auto result = LoadVault(dir / "v.KVF", key);
        EXPECT_TRUE(result.markerFound);
        EXPECT_EQ(result.records, r);
    }
}

TEST(VaultFile, SaveReplacesTheOldVaultAndLeavesNothingElse)
{
    TempDir dir;
    WriteAll(dir / "v.KVF", "old vault");
    ::chmod((dir / "v.KVF").c_str(), 0640);
    SaveVault(dir / "v.KVF", FixtureRecords(), kKey);
    EXPECT_EQ(ReadAll(dir / "v.KVF"), ReadAll(DataFile("example.KVF")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"v.KVF"});
    struct stat st
    {
    };
    ASSERT_EQ(::stat((dir / "v.KVF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // an existing vault keeps its permissions

    SaveVault(dir / "new.KVF", {}, "");
    ASSERT_EQ(::stat((dir / "new.KVF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // a new one is private
}

TEST(VaultFile, SavesUnderANameOfTheLongestLengthAllowed)
{
    TempDir dir;
    const std::string name = std::string(251, 'v') + ".KVF"; // 255 bytes, the usual file-name limit
    SaveVault(dir / name, FixtureRecords(), kKey);
    SaveVault(dir / name, FixtureRecords(), kKey); // and over the vault already there
    EXPECT_EQ(ReadAll(dir / name), ReadAll(DataFile("example.KVF")));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
}

TEST(VaultFile, SaveThroughASymbolicLinkUpdatesTheFileItNames)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteAll(dir / "real" / "v.KVF", "old");
    std::filesystem::create_symlink("real/v.KVF", dir / "link.KVF");
    std::filesystem::create_symlink(dir / "link.KVF", dir / "real" / "link2.KVF"); // a link to the link
    SaveVault(dir / "link.KVF", FixtureRecords(), kKey);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.KVF"));
    EXPECT_EQ(ReadAll(dir / "real" / "v.KVF"), ReadAll(DataFile("example.KVF")));

    SaveVault(dir / "real" / "link2.KVF", {}, "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "real" / "link2.KVF"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.KVF"));
    EXPECT_EQ(ReadAll(dir / "real" / "v.KVF"), ReadAll(DataFile("empty.KVF")));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.KVF", "real"}));
}

TEST(VaultFile, FailedSaveKeepsTheOldVaultAndReportsWhy)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.KVF");
    const struct
    {
        std::filesystem::path target;
        const char* reason;
    } cases[] = {
        {dir / "missing" / "v.KVF", "No such file or directory"},
        {dir / "folder.KVF", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        Lines memo;
        try {
            SaveVault(c.target, FixtureRecords(), kKey, &memo);
            ADD_FAILURE() << "no error";
        } catch (const VaultError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + c.target.string() + "\". " + c.reason);
        }
        EXPECT_EQ(memo, SplitLines(ReadAll(DataFile("example.KVF")))); // the encrypted lines
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder.KVF"});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.KVF"));
}

TEST(VaultFile, SaveDoesNotReplaceAReadOnlyVault)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    TempDir dir;
    WriteAll(dir / "v.KVF", "old");
    ::chmod((dir / "v.KVF").c_str(), 0444);
    EXPECT_THROW(SaveVault(dir / "v.KVF", FixtureRecords(), kKey), VaultError);
    EXPECT_EQ(ReadAll(dir / "v.KVF"), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"v.KVF"});
}

TEST(VaultFile, SaveRefusesALineBreakOrSeparatorInsideAField)
{
    TempDir dir;
    WriteAll(dir / "v.KVF", "old");
    const std::string lineBreak = ": A line break (U+000A) cannot be stored in a vault: it would split the record's "
                                  "line in the vault file.";
    const struct
    {
        Records records;
        std::string where;
    } cases[] = {
        {{{{"a", "b", "c"}, {"a", "b", "two\nlines"}}, {}, {}}, "account 2, field \"password\"" + lineBreak},
        {{{}, {{"u\r", "c"}}, {}},
         "bookmark 1, field \"url\": A line break (U+000D) cannot be stored in a vault: it would split the record's "
         "line in the vault file."},
        {{{}, {}, {{"t", "\n\r"}}}, "note 1, field \"date\"" + lineBreak},
        {{{{"a", "10 \xB5m", "c"}}, {}, {}},
         "account 1, field \"username\": The character \"\xC2\xB5\" (U+00B5) cannot be stored in a vault: it "
         "separates the fields of a record in the vault file."},
        {{{{"a", "b", "tab\there"}}, {}, {}},
         "account 1, field \"password\": A control character (U+0009) cannot be stored in a vault: a vault line "
         "holding one is taken for damage when it is loaded."},
        {{{}, {{"u", std::string("\0", 1)}}, {}},
         "bookmark 1, field \"category\": A control character (U+0000) cannot be stored in a vault: a vault line "
         "holding one is taken for damage when it is loaded."},
        {{{}, {}, {{"x\x9D", "d"}}},
         "note 1, field \"text\": The character U+009D cannot be stored in a vault: Windows-1252 leaves it "
         "undefined, and a vault line holding it is taken for damage when it is loaded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        try {
            SaveVault(dir / "v.KVF", c.records, kKey);
            ADD_FAILURE() << "saved";
        } catch (const VaultError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + (dir / "v.KVF").string() + "\". " + c.where);
        }
        EXPECT_EQ(ReadAll(dir / "v.KVF"), "old");
    }
}

// Runs in a child process: writes past a file size limit and exits 0 when the failure was reported
// and the old vault and its folder are as they were.
[[noreturn]] void WriteOverSizeLimit(const TempDir& dir, const std::filesystem::path& target, const std::string& old)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
        WriteFileAtomic(target, std::string(100000, 'x'));
    } catch (const VaultError& e) {
        const bool named = std::string(e.what()) == "Cannot create file \"" + target.string() + "\". File too large";
        std::exit(named && ReadAll(target) == old && dir.Entries().size() == 1 ? 0 : 2);
    }
    std::exit(3);
}

TEST(VaultFile, WriteFailingMidwayLeavesTheOldVault)
{
    TempDir dir;
    const auto target = dir / "v.KVF";
    const std::string old = ReadAll(DataFile("example.KVF"));
    WriteAll(target, old);
    EXPECT_EXIT(WriteOverSizeLimit(dir, target, old), ::testing::ExitedWithCode(0), "");
}

TEST(VaultFile, UnreadableFileIsReported)
{
    TempDir dir;
    const struct
    {
        std::filesystem::path path;
        const char* reason;
    } cases[] = {
        {dir / "none.KVF", "No such file or directory"},
        {dir.Path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            LoadVault(c.path, kKey);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const VaultError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path.string() + "\". " + c.reason);
        }
    }
}

// A FIFO without a writer would hang an ordinary open, and /dev/zero would be read until memory runs
// out: both are refused at once (the harness's time limit catches a hang).
TEST(VaultFile, LoadRefusesWhatIsNotARegularFileAtOnce)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {dir / "pipe", std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(path);
        for (const auto& key : {std::optional<std::string_view>(kKey), std::optional<std::string_view>()}) {
            try {
                LoadVault(path, key);
                ADD_FAILURE() << "loaded";
            } catch (const VaultError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot open file \"" + path.string() + "\". It is not a regular file");
            }
        }
    }
}

TEST(VaultFile, LoadKeepsTheLinesItParsed)
{
    Lines memo;
    LoadVault(DataFile("example.KVF"), kKey, &memo);
    Lines plain = BuildPlainLines(FixtureRecords());
    plain[2].clear(); // the stored "µµµ" goes through the decryption too and decodes to nothing
    EXPECT_EQ(memo, plain);
    LoadVault(DataFile("example.KVF"), std::nullopt, &memo);
    EXPECT_EQ(memo, SplitLines(ReadAll(DataFile("example.KVF"))));
}

} // namespace
