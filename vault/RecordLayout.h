#pragma once
// The records a vault holds and the one table of their layout: which fields each kind has, in which
// order, under which section marker and in which line shape. The vault file, the save check, kvf-cli's
// JSON and the program's lists all read it instead of spelling the layout out themselves.
// Field texts are Windows-1252 bytes in wiping strings.

#include "core/Secure.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kvf::vault {

using core::SecureString;

inline constexpr std::string_view kAccountsMarker = "#*(R$#()9";
inline constexpr std::string_view kBookmarksMarker = "(rrr#(g)*";
inline constexpr std::string_view kNotesMarker = "(rscrqrf*";
inline constexpr char kSeparator = '\xB5';
inline constexpr std::string_view kLineSuffix = "\xB5KVFv0.3\xB5";

struct Account
{
    SecureString type, username, password;
    bool operator==(const Account&) const = default;
};
struct Bookmark
{
    SecureString url, category;
    bool operator==(const Bookmark&) const = default;
};
struct Note
{
    SecureString text, date;
    bool operator==(const Note&) const = default;
};
// Plain vectors suffice: each secure string wipes its own text (inline or on the heap) when it is
// destroyed or moved from, also when a vector moves its elements to a larger block.
struct Records
{
    std::vector<Account> accounts;
    std::vector<Bookmark> bookmarks;
    std::vector<Note> notes;
    bool operator==(const Records&) const = default;
};

enum class Section { Accounts, Bookmarks, Notes };

// How a record's line ends in the file.
enum class LineShape {
    EachFieldEnded, // every field followed by the separator: type µ user µ password µ
    Suffixed,       // fields joined by the separator, then kLineSuffix: url µ category µKVFv0.3µ
};

struct FieldLayout
{
    std::string_view name;    // JSON member and messages of kvf-cli: "username"
    std::string_view caption; // the program's messages: "user name"
};

struct SectionLayout
{
    Section section;
    std::string_view marker;
    LineShape shape;
    std::string_view listName;   // the JSON array: "accounts"
    std::string_view recordName; // one record in messages: "account"
    std::string_view caption;    // one record in the program's messages: "Account"
    std::size_t fieldCount;
    std::array<FieldLayout, 3> fields; // the first fieldCount are used, in column order
};

// In the order Save writes the sections.
inline constexpr std::array<SectionLayout, 3> kRecordLayout = {{
    {Section::Accounts,
     kAccountsMarker,
     LineShape::EachFieldEnded,
     "accounts",
     "account",
     "Account",
     3,
     {{{"type", "type"}, {"username", "user name"}, {"password", "password"}}}},
    {Section::Bookmarks,
     kBookmarksMarker,
     LineShape::Suffixed,
     "bookmarks",
     "bookmark",
     "Bookmark",
     2,
     {{{"url", "URL"}, {"category", "category"}, {}}}},
    {Section::Notes,
     kNotesMarker,
     LineShape::Suffixed,
     "notes",
     "note",
     "Note",
     2,
     {{{"text", "text"}, {"date", "date"}, {}}}},
}};

constexpr const SectionLayout& LayoutOf(Section section)
{
    return kRecordLayout[static_cast<std::size_t>(section)];
}

// The fields of one record in column order, as the table lists them.
inline std::array<SecureString*, 3> FieldsOf(Account& a)
{
    return {&a.type, &a.username, &a.password};
}
inline std::array<SecureString*, 3> FieldsOf(Bookmark& b)
{
    return {&b.url, &b.category, nullptr};
}
inline std::array<SecureString*, 3> FieldsOf(Note& n)
{
    return {&n.text, &n.date, nullptr};
}
inline std::array<const SecureString*, 3> FieldsOf(const Account& a)
{
    return {&a.type, &a.username, &a.password};
}
inline std::array<const SecureString*, 3> FieldsOf(const Bookmark& b)
{
    return {&b.url, &b.category, nullptr};
}
inline std::array<const SecureString*, 3> FieldsOf(const Note& n)
{
    return {&n.text, &n.date, nullptr};
}

// Calls fn(layout, list) for each section's list of records, in the table's order.
template <typename RecordsT, typename Fn> void ForEachSection(RecordsT& records, Fn&& fn)
{
    fn(LayoutOf(Section::Accounts), records.accounts);
    fn(LayoutOf(Section::Bookmarks), records.bookmarks);
    fn(LayoutOf(Section::Notes), records.notes);
}

// Appends a record built from fieldCount fields (in column order) to its section's list.
template <typename Field> void AppendRecord(Records& records, Section section, std::array<Field, 3>& fields)
{
    switch (section) {
    case Section::Accounts:
        records.accounts.push_back({std::move(fields[0]), std::move(fields[1]), std::move(fields[2])});
        break;
    case Section::Bookmarks:
        records.bookmarks.push_back({std::move(fields[0]), std::move(fields[1])});
        break;
    case Section::Notes:
        records.notes.push_back({std::move(fields[0]), std::move(fields[1])});
        break;
    }
}

} // namespace kvf::vault
