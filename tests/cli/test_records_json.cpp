/*
 * Checks the command line's JSON layer from both ends: JsonQuote's escaping, ParseJson's value
 * tree and its error messages, and the conversion of vault Records to and from JSON. Every
 * table-driven test runs all of its cases even after one fails. Error cases match only a substring
 * of the message, so a message may carry more text around the expected part. The Records tests
 * pair raw vault bytes with their UTF-8 forms, so any change to how vault text is converted shows
 * up here.
 */
#include "cli/Json.h"
#include "cli/RecordsJson.h"

#include <gtest/gtest.h>

using namespace kvf::cli;
using kvf::vault::Records;

namespace {

TEST(JsonQuote, EscapesWhatJsonRequires)
{
    // The input is a std::string so that the last case can hold an embedded NUL, which a const
    // char* would end at.
    const struct
    {
        std::string in;
        const char* out;
    } cases[] = {
        {"", "\"\""},
        {"plain \xC3\xA9\xE2\x82\xAC", "\"plain \xC3\xA9\xE2\x82\xAC\""},
        {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\0\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001f\x7F\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonQuote(c.in), c.out);
    }
}

TEST(ParseJson, ReadsValidDocuments)
{
    const auto doc = ParseJson(" {\"a\" : [1, -2.5e3, true, false, null, \"x\\u00e9\\ud83d\\udd11\\n\"], \"b\":{}} ");
    ASSERT_EQ(doc.kind, JsonValue::Kind::Object);
    const JsonValue* a = doc.Find("a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 6u);
    // Numbers keep their source text, so -2.5e3 is not turned into -2500.
    EXPECT_EQ(a->items[1].text, "-2.5e3");
    EXPECT_TRUE(a->items[2].boolean);
    EXPECT_EQ(a->items[4].kind, JsonValue::Kind::Null);
    EXPECT_EQ(a->items[5].text, "x\xC3\xA9\xF0\x9F\x94\x91\n");
    EXPECT_EQ(doc.Find("b")->kind, JsonValue::Kind::Object);
    // Find returns nullptr for a member that is absent, so callers must check the result before
    // dereferencing it.
    EXPECT_EQ(doc.Find("c"), nullptr);
}

TEST(ParseJson, RefusesMalformedDocumentsSayingWhere)
{
    const struct
    {
        std::string doc;
        const char* message;
    } cases[] = {
        {"", "line 1, column 1: unexpected character"},
        {"{\"a\":1,}", "line 1, column 8: expected a member name"},
        {"[1 2]", "line 1, column 4: expected ']'"},
        {"{\"a\":1}\n x", "line 2, column 2: unexpected text after the document"},
        {"{\"a\":1,\"a\":2}", "duplicate member \"a\""},
        {"\"tab\there\"", "control character in a string"},
        {"\"\\x\"", "bad escape"},
        {"\"\\ud800\"", "lone high surrogate"},
        {"\"\\udc00\"", "lone low surrogate"},
        {"\"\xC3\"", "invalid UTF-8"},
        {"\"\xC0\xAF\"", "invalid UTF-8"},
        {"\"open", "unterminated string"},
        {"01", "unexpected text after the document"},
        {"1.", "expected a digit"},
        {"tru", "unexpected character"},
        {std::string(100, '['), "nested too deeply"},
    };
    // Positions are 1-based: in "[1 2]" the parser stops at column 4, on the '2', because it
    // expected ']'. Only some messages carry a position, which is why only a substring is
    // compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            // Every case must throw JsonError. "01" fails as trailing text because a number may
            // not continue after a leading zero. One hundred opening brackets hit the nesting
            // limit before the missing closers matter.
            ParseJson(c.doc);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(RecordsJson, RoundTripsRecordsInOrder)
{
    Records r;
    // The middle account holds three empty strings, and the others hold a quote, a backslash and
    // raw high bytes. Together they make the round trip cover both escaping and the byte
    // conversion.
    r.accounts = {{"Web", "anna", "p\xE4ss\x80"}, {"", "", ""}, {"q\"", "\\", std::string("\x7F\xA0", 2)}};
    r.bookmarks = {{"https://x/\xFC", "News"}};
    r.notes = {{"Caf\xE9", "12/12/2026"}, {"b", "a"}};
    // The result is copied into a std::string before any substrings are taken from it.
    const std::string json(RecordsToJson(r).View());
    const std::string first =
        "{\"accounts\":[{\"type\":\"Web\",\"username\":\"anna\",\"password\":\"p\xC3\xA4ss\xE2\x82\xAC\"}";
    // Only the first account is compared literally. It fixes the member order: accounts first,
    // then type, username and password within an account. It also shows each raw vault byte
    // written as a multi-byte UTF-8 sequence.
    EXPECT_EQ(json.substr(0, first.size()), first);
    // Reading the JSON back must restore every record byte for byte, with the order kept.
    EXPECT_EQ(RecordsFromJson(json), r);
    // An empty Records still writes all three lists, in the same fixed order.
    EXPECT_EQ(RecordsToJson({}), "{\"accounts\":[],\"bookmarks\":[],\"notes\":[]}");
    EXPECT_EQ(RecordsFromJson("{}"), Records{}); // a missing list is an empty one
}

TEST(RecordsJson, RefusesWhatAVaultCannotHoldNamingRecordAndField)
{
    const struct
    {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"accounts":[{"type":"a","username":"b","password":"x"},{"type":"a","username":"b","password":"10 µm"}]})",
         "account 2, field \"password\": The character \"µ\" (U+00B5) cannot be stored in a vault: it separates "
         "the fields of a record in the vault file."},
        {R"({"bookmarks":[{"url":"a\tb","category":"c"}]})",
         "bookmark 1, field \"url\": A control character (U+0009) cannot be stored in a vault: a vault line holding "
         "one is taken for damage when it is loaded."},
        {R"({"notes":[{"text":"t","date":"\u0081"}]})",
         "note 1, field \"date\": The character U+0081 cannot be stored in a vault: Windows-1252 leaves it undefined, "
         "and a vault line holding it is taken for damage when it is loaded."},
        {R"({"notes":[{"text":"two\nlines","date":"d"}]})",
         "note 1, field \"text\": A line break (U+000A) cannot be stored in a vault: it would split the record's line "
         "in the vault file."},
        {R"({"bookmarks":[{"url":"\r","category":"c"}]})", "bookmark 1, field \"url\": A line break (U+000D)"},
        {R"({"bookmarks":[{"url":"u","category":"中"}]})",
         "bookmark 1, field \"category\": The character \"中\" (U+4E2D) cannot be stored in a vault: a vault holds "
         "only Windows-1252 text."},
        {R"({"accounts":[{"type":"a","username":"b"}]})", "account 1, field \"password\" is missing"},
        {R"({"accounts":[{"type":"a","username":"b","password":7}]})",
         "account 1, field \"password\" must be a string, not a number"},
        {R"({"accounts":[{"type":"a","username":"b","password":"c","pin":"1"}]})",
         "account 1 has an unknown field \"pin\""},
        {R"({"accounts":["x"]})", "account 1 must be an object, not a string"},
        {R"({"notes":{}})", "\"notes\" must be an array, not an object"},
        {R"({"account":[]})", "Unknown member \"account\""},
        {R"([])", "The document must be an object, not an array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            // Records are counted from 1 within their own list, so a fault in the second account
            // reads "account 2" even though the first one passed. Each message names the field and
            // the reason, so a user can find the spot in a large file.
            RecordsFromJson(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const ImportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace
