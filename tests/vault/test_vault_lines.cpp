#include "vault/VaultFile.h"

#include <gtest/gtest.h>

using namespace kvf::vault;

namespace {

const std::string A(kAccountsMarker), B(kBookmarksMarker), N(kNotesMarker);

TEST(ExtractField, SplitsAtTheSeparator)
{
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
        SCOPED_TRACE(std::string(c.line) + " #" + std::to_string(c.n));
        EXPECT_EQ(ExtractField(c.line, kSeparator, c.n), c.field);
    }
}

TEST(SplitLines, EndsALineAtCrLfCrOrLf)
{
    const struct
    {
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
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(SplitLines(c.bytes), c.lines);
    }
}

TEST(JoinLines, EndsEveryLineWithCrLf)
{
    EXPECT_EQ(JoinLines({}), "");
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    const Lines lines = {"x", "", "\xB5\xB5\xB5"};
    EXPECT_EQ(SplitLines(JoinLines(lines)), lines);
}

TEST(BuildPlainLines, WritesAllMarkersAndTheFieldLayout)
{
    EXPECT_EQ(BuildPlainLines({}), (Lines{A, B, N}));

    Records r;
    r.accounts = {{"Web", "anna", "pw"}, {"", "", ""}};
    r.bookmarks = {{"http://x", "News"}};
    r.notes = {{"Call", "12/12/2026"}};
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
    r.accounts = {{"Web", "anna", "pw"}, {"", "", ""}, {"caf\xE9", "\x80", "x y"}};
    r.bookmarks = {{"http://x", "News"}, {"", ""}};
    r.notes = {{"Call", "12/12/2026"}};
    const auto parsed = ParseLines(BuildPlainLines(r));
    EXPECT_TRUE(parsed.markerFound);
    EXPECT_EQ(parsed.records, r);
}

TEST(ParseLines, FollowsTheMarkersWhereverTheyStand)
{
    const struct
    {
        const char* name;
        Lines lines;
        bool markerFound;
        Records records;
    } cases[] = {
        {"nothing", {}, false, {}},
        {"no marker",
         {"a\xB5"
          "b\xB5"
          "c\xB5",
          "junk"},
         false,
         {}},
        {"lines before the first marker are ignored",
         {"junk", N,
          "t\xB5"
          "d\xB5KVFv0.3\xB5"},
         true,
         {{}, {}, {{"t", "d"}}}},
        {"sections in any order and twice",
         {N,
          "n1\xB5"
          "d1\xB5KVFv0.3\xB5",
          A, "a\xB5u\xB5p\xB5", N,
          "n2\xB5"
          "d2\xB5KVFv0.3\xB5"},
         true,
         {{{"a", "u", "p"}}, {}, {{"n1", "d1"}, {"n2", "d2"}}}},
        {"a line without separator fills every column",
         {A, "whole", B, "link"},
         true,
         {{{"whole", "whole", "whole"}}, {{"link", "link"}}, {}}},
        {"an empty line is a row", {A, ""}, true, {{{"", "", ""}}, {}, {}}},
        {"the suffix is not checked",
         {B, "u\xB5"
             "c\xB5whatever"},
         true,
         {{}, {{"u", "c"}}, {}}},
        {"markers are matched exactly", {" #*(R$#()9", "#*(r$#()9", "#*(R$#()9 "}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ParseLines(c.lines);
        EXPECT_EQ(parsed.markerFound, c.markerFound);
        EXPECT_EQ(parsed.records, c.records);
    }
}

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
