/*
 * Tests the line layer of the vault format. ExtractField cuts one field from a line of
 * separator-joined fields. SplitLines and JoinLines convert between bytes and Lines.
 * BuildPlainLines writes Records under the three section markers. ParseLines reads such lines back
 * into Records and fills a DamageReport, which DamageText turns into a message;
 * IsStoredLineAsSaved, HasDamageSign and WithVaultExtension are checked alongside. Several tests
 * are tables of cases run in a loop under SCOPED_TRACE, so a failing check names its case. The
 * ParseLines tables show how records are still recovered when markers are lost, misplaced or
 * doubled, or when lines have the wrong shape or unexpected bytes.
 */
#include "vault/VaultFile.h"

#include <gtest/gtest.h>

using namespace kvf::vault;

namespace {

// Copied into std::string so the markers can stand as elements of Lines and be compared with
// parsed output.
const std::string A(kAccountsMarker), B(kBookmarksMarker), N(kNotesMarker);

// Fields are numbered from 1, and field n is the text between separator n-1 and separator n. A
// number past the last separator yields whatever follows that separator: for "a", separator, "b",
// both 2 and 7 give "b", while a line ending in a separator gives "" there.
TEST(ExtractField, SplitsAtTheSeparator)
{
    // Literals are cut after \xB5 wherever the next character is a hex digit, because a hex escape
    // takes every hex digit that follows it; "\xB5anna" would not be the separator followed by
    // "anna".
    const struct
    {
        const char* line;
        int n;
        const char* field;
    } cases[] = {
        {"Web\xB5"
         "anna\xB5pw\xB5",
         1, "Web"},
        {"Web\xB5"
         "anna\xB5pw\xB5",
         2, "anna"},
        {"Web\xB5"
         "anna\xB5pw\xB5",
         3, "pw"},
        {"Web\xB5"
         "anna\xB5pw\xB5",
         4, ""}, // past the last separator: what follows it
        {"url\xB5"
         "cat\xB5KVFv0.3\xB5",
         2, "cat"},
        {"a\xB5"
         "b",
         2, "b"},
        {"a\xB5"
         "b",
         7, "b"},
        {"\xB5\xB5\xB5", 1, ""},
        {"\xB5\xB5\xB5", 3, ""},
        {"no separator", 1, "no separator"},
        {"no separator", 3, "no separator"},
        {"", 2, ""},
    };
    for (const auto& c : cases) {
        // The trace names the line and the field number, so a failing row of the table can be
        // found.
        SCOPED_TRACE(std::string(c.line) + " #" + std::to_string(c.n));
        EXPECT_EQ(ExtractField(c.line, kSeparator, c.n), c.field);
    }
}

// A CR LF pair is one line ending, and a lone CR or LF is one each. An ending at the very end
// opens no extra empty line: "one\r\ntwo\r\n" gives two lines and "\n\n" gives two empty ones. LF
// followed by CR counts as two endings, leaving an empty line between.
TEST(SplitLines, EndsALineAtCrLfCrOrLf)
{
    const struct
    {
        // bytes is a std::string, not a C string, so the last case can hold an embedded NUL; the
        // lengths 11 and 10 keep it, and SplitLines must keep it inside the line.
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\rtwo\r", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two endings
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
    };
    for (const auto& c : cases) {
        // PrintToString shows CR, LF and NUL as escapes, so the trace stays readable.
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(SplitLines(c.bytes), c.lines);
    }
}

// Every line, the last one too, ends with CR LF, and an empty list gives no bytes. The round trip
// shows SplitLines takes back exactly those lines, an empty line and a line of only separators
// included.
TEST(JoinLines, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    const Lines lines = {"x", "", "\xB5\xB5\xB5"};
    EXPECT_EQ(SplitLines(JoinLines(lines)), lines);
}

TEST(BuildPlainLines, WritesAllMarkersAndTheFieldLayout)
{
    // With no records only the three markers are written: accounts first, then bookmarks, then
    // notes.
    EXPECT_EQ(BuildPlainLines({}), (Lines{A, B, N}));

    Records r;
    r.accounts = {{"Web", "anna", "pw"}, {"", "", ""}};
    r.bookmarks = {{"http://x", "News"}};
    r.notes = {{"Call", "12/12/2026"}};
    // An account is three fields, each followed by the separator, so an all-empty account is three
    // separators. A bookmark or note is two fields followed by the separator, a fixed text and
    // another separator.
    EXPECT_EQ(BuildPlainLines(r), (Lines{A,
                                         "Web\xB5"
                                         "anna\xB5pw\xB5",
                                         "\xB5\xB5\xB5", B, "http://x\xB5News\xB5KVFv0.3\xB5", N,
                                         "Call\xB5"
                                         "12/12/2026\xB5KVFv0.3\xB5"}));
}

TEST(ParseLines, RebuildsTheRecordsOfBuildPlainLines)
{
    Records r;
    // Bytes above 127 and a field with a space are included, so the round trip checks they pass
    // through building and parsing unchanged.
    r.accounts = {{"Web", "anna", "pw"}, {"", "", ""}, {"caf\xE9", "\x80", "x y"}};
    r.bookmarks = {{"http://x", "News"}, {"", ""}};
    r.notes = {{"Call", "12/12/2026"}};
    const auto parsed = ParseLines(BuildPlainLines(r));
    EXPECT_TRUE(parsed.markerFound);
    EXPECT_EQ(parsed.records, r);
}

TEST(ParseLines, FollowsTheMarkersWhereverTheyStandAndCountsWhatItCannotRead)
{
    // S is the tail that closes every bookmark and note line; when the bookmarks marker is lost,
    // lines ending in it are still read as bookmarks.
    const std::string S = "\xB5KVFv0.3\xB5";
    // In the wrong-shape case, "whole" has no separator and so fills every field. A line with two
    // separators lacks its third field and gets "". A fourth field "d" is dropped, and a bookmark
    // whose tail is not S still yields its first two fields. Each of those five lines is listed.
    const struct
    {
        // Before the first marker an empty line is skipped silently, while "junk" is both damaged
        // and left out. In the accounts section an empty line is an all-empty account with no
        // damage; in the notes section it is an empty note and is reported.
        const char* name;
        Lines lines;
        // false means the lines were not taken as a vault at all: no records and no damage,
        // whatever the lines hold.
        bool markerFound;
        Records records;
        // In brace order: damaged line count (left-out lines included), left-out count, the first
        // damaged 1-based line numbers (five at most, as the seven-line case shows), and whether
        // markers were missing or out of order.
        DamageReport damage;
    } cases[] = {
        {"nothing", {}, false, {}, {}},
        {"no marker: not a vault (or a wrong key), not damage",
         {"a\xB5"
          "b\xB5"
          "c\xB5",
          "junk"},
         false,
         {},
         {}},
        {"Save's layout",
         {A, "a\xB5u\xB5p\xB5", "", B,
          "u\xB5"
          "c" +
              S,
          N,
          "t\xB5"
          "d" +
              S},
         true,
         {{{"a", "u", "p"}, {"", "", ""}}, {{"u", "c"}}, {{"t", "d"}}},
         {}},
        {"lines before the first marker are no records; non-empty ones are damage",
         {"junk", "", A, B, N,
          "t\xB5"
          "d" +
              S},
         true,
         {{}, {}, {{"t", "d"}}},
         {1, 1, {1}, false}},
        {"sections in any order and twice are read, and reported",
         {N,
          "n1\xB5"
          "d1" +
              S,
          A, "a\xB5u\xB5p\xB5", B, N,
          "n2\xB5"
          "d2" +
              S},
         true,
         {{{"a", "u", "p"}}, {}, {{"n1", "d1"}, {"n2", "d2"}}},
         {0, 0, {}, true}},
        {"a line of the wrong shape is loaded as the fields it gives, and reported",
         {A, "whole",
          "a\xB5"
          "b\xB5",
          "a\xB5"
          "b\xB5"
          "c\xB5"
          "d",
          "ok\xB5"
          "ok\xB5"
          "ok\xB5",
          B, "link",
          "u\xB5"
          "c\xB5whatever",
          N},
         true,
         {{{"whole", "whole", "whole"}, {"a", "b", ""}, {"a", "b", "c"}, {"ok", "ok", "ok"}},
          {{"link", "link"}, {"u", "c"}},
          {}},
         {5, 0, {2, 3, 4, 7, 8}, false}},
        {"an empty account line is the all-empty account; an empty note line is an empty note, reported",
         {A, "", B, N, ""},
         true,
         {{{"", "", ""}}, {}, {{"", ""}}},
         {1, 0, {5}, false}},
        {"only the first lines are listed",
         {A, "1", "2", "3", "4", "5", "6", "7", B, N},
         true,
         {{{"1", "1", "1"},
           {"2", "2", "2"},
           {"3", "3", "3"},
           {"4", "4", "4"},
           {"5", "5", "5"},
           {"6", "6", "6"},
           {"7", "7", "7"}},
          {},
          {}},
         {7, 0, {2, 3, 4, 5, 6}, false}},
        {"markers are matched exactly", {" #*(R$#()9", "#*(r$#()9", "#*(R$#()9 "}, false, {}, {}},
        {"a lost accounts marker: the lines before the bookmarks marker are accounts",
         {"garbled", "a\xB5u\xB5p\xB5", "bad", B,
          "u\xB5"
          "c" +
              S,
          N},
         true,
         {{{"a", "u", "p"}, {"bad", "bad", "bad"}}, {{"u", "c"}}, {}},
         {2, 1, {1, 3}, true}},
        {"a lost bookmarks marker: accounts, then bookmarks by their suffix",
         {A, "a\xB5u\xB5p\xB5", "garbled",
          "u\xB5"
          "c" +
              S,
          "v\xB5"
          "d" +
              S,
          N,
          "t\xB5"
          "d" +
              S},
         true,
         {{{"a", "u", "p"}, {"garbled", "garbled", "garbled"}}, {{"u", "c"}, {"v", "d"}}, {{"t", "d"}}},
         {1, 0, {3}, true}},
        {"a lost notes marker: reported, notes read as bookmarks",
         {A, B,
          "u\xB5"
          "c" +
              S,
          "garbled",
          "t\xB5"
          "d" +
              S},
         true,
         {{}, {{"u", "c"}, {"garbled", "garbled"}, {"t", "d"}}, {}},
         {1, 0, {4}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseLines(c.lines);
        EXPECT_EQ(parsed.markerFound, c.markerFound);
        EXPECT_EQ(parsed.records, c.records);
        EXPECT_EQ(parsed.damage.damagedLines, c.damage.damagedLines);
        EXPECT_EQ(parsed.damage.leftOutLines, c.damage.leftOutLines);
        EXPECT_EQ(parsed.damage.firstLines, c.damage.firstLines);
        EXPECT_EQ(parsed.damage.markersOutOfOrder, c.damage.markersOutOfOrder);
        // Damaged() holds only when a marker was found and the report has something in it, so
        // lines that are no vault never read as damaged.
        EXPECT_EQ(parsed.Damaged(), c.markerFound && c.damage.Any());
    }
}

// Accepted here are exactly three separators, and letter texts of length 4 or 8 ending in at most
// two '='. Rejected are the empty line, lengths 2, 3 and 5, a '*', three '=', a '=' in the middle,
// and such a text followed by separators.
TEST(ParseLines, StoredLinesNoSaveWritesAreReportedAndLoaded)
{
    const struct
    {
        const char* stored;
        bool readable;
    } cases[] = {
        {"", false},
        {"\xB5\xB5\xB5", true},
        {"ab", false},
        {"QUJD", true},
        {"QUI=", true},
        {"QQ==", true},
        {"QUJDRA==", true},
        {"QUJ", false},
        {"QUJDR", false},
        {"QUJ*", false},
        {"Q===", false},
        {"QU=D", false},
        {"QUJD\xB5\xB5\xB5\xB5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(IsStoredLineAsSaved(c.stored), c.readable);
    }
    // The indexes are 0-based positions in the Lines passed below. They come back in firstLines as
    // line numbers 2 and 4, while all three accounts are still loaded.
    const std::vector<std::size_t> stored = {1, 3};
    const auto parsed = ParseLines({A, "a\xB5u\xB5p\xB5", "b\xB5u\xB5p\xB5", "c\xB5u\xB5p\xB5", B, N}, stored);
    EXPECT_EQ(parsed.records.accounts, (std::vector<Account>{{"a", "u", "p"}, {"b", "u", "p"}, {"c", "u", "p"}}));
    EXPECT_EQ(parsed.damage.firstLines, (std::vector<std::size_t>{2, 4}));
}

// Bytes no Save writes into a field are what a garbled line shows: the line is reported, and loaded.
TEST(ParseLines, ControlCharactersAndUndefinedBytesAreSignsOfDamage)
{
    const std::string S = "\xB5KVFv0.3\xB5";
    const auto parsed = ParseLines({A, "a\tb\xB5u\xB5p\xB5", "a\xB5u\xB5p\x81\xB5", "\x80\xFF\xB5 ~\xB5\xA0\xB5", B,
                                    std::string("u\0", 2) + "\xB5" + "c" + S, N, "t\x8D\xB5" + std::string("d\x1F") + S,
                                    "t\x8F\x90\x9D\xB5" + std::string("d") + S});
    EXPECT_EQ(parsed.damage.firstLines, (std::vector<std::size_t>{2, 3, 6, 8, 9}));
    EXPECT_EQ(parsed.records.accounts.size(), 3u);
    EXPECT_EQ(parsed.records.bookmarks.size(), 1u);
    EXPECT_EQ(parsed.records.notes.size(), 2u);
    // The tab stays in the loaded field: a sign only reports the line and never changes what is
    // read.
    EXPECT_EQ(parsed.records.accounts[0].type, "a\tb");
    // Every single byte is tried. The signs are the bytes below 32 and exactly five others; 127,
    // 128 and 255 are not among them.
    for (int b = 0; b < 256; ++b) {
        const bool sign = b < 32 || b == 129 || b == 141 || b == 143 || b == 144 || b == 157;
        EXPECT_EQ(HasDamageSign(std::string(1, static_cast<char>(b))), sign) << b;
    }
}

TEST(ParseLines, DamageTextNamesLinesAndWhatCanBeRead)
{
    const auto parsed = ParseLines({A, "x", "a\xB5u\xB5p\xB5", "1", "2", "3", "4", "5", B, N});
    EXPECT_EQ(DamageText(parsed), "6 lines may be damaged (lines 2, 4, 5, 6, 7, ...): they are loaded as they read. "
                                  "What can be read: 7 accounts, 0 bookmarks, 0 notes.");
    // Singular forms are used for one line and one account.
    EXPECT_EQ(DamageText(ParseLines({A, "x", B, N})),
              "1 line may be damaged (line 2): it is loaded as it reads. What can be read: 1 account, 0 bookmarks, "
              "0 notes.");
    EXPECT_EQ(DamageText(ParseLines({"junk", A, B, N})),
              "1 line may be damaged (line 1): it stands before the first section marker and is left out. What can "
              "be read: 0 accounts, 0 bookmarks, 0 notes.");
    EXPECT_EQ(DamageText(ParseLines({"junk", "more", A, "x", B, N})),
              "3 lines may be damaged (lines 1, 2, 4): 1 loaded as read, 2 before the first section marker left out. "
              "What can be read: 1 account, 0 bookmarks, 0 notes.");
    // With the accounts marker missing but no bad line, only the markers sentence comes before the
    // counts.
    EXPECT_EQ(DamageText(ParseLines({B, N})), "Section markers are missing or out of order. What can be read: "
                                              "0 accounts, 0 bookmarks, 0 notes.");
}

// The extension is compared without regard to letter case, and only the last one counts. So ".kvf"
// is kept, while ".txt", a name with no dot, or ".KVF" followed by another extension all get
// ".KVF" appended.
TEST(WithVaultExtension, AddsTheExtensionOnlyWhenMissing)
{
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/home/u/safe", "/home/u/safe.KVF"},
        {"/home/u/safe.KVF", "/home/u/safe.KVF"},
        {"/home/u/safe.kvf", "/home/u/safe.kvf"},
        {"/home/u/safe.Kvf", "/home/u/safe.Kvf"},
        {"/home/u/safe.txt", "/home/u/safe.txt.KVF"},
        {"/home/u/safeKVF", "/home/u/safeKVF.KVF"},
        {"/home/u/safe.KVF.bak", "/home/u/safe.KVF.bak.KVF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithVaultExtension(c.chosen).string(), c.written);
    }
}

} // namespace
