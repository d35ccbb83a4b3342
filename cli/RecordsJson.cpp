#include "cli/RecordsJson.h"

#include "cli/Json.h"
#include "vault/Cp1252.h"

#include <array>
#include <cstdio>

namespace kvf::cli {
namespace {

using vault::Cp1252ToUtf8;

void AppendMember(std::string& out, std::string_view name, std::string_view cp1252, bool first)
{
    if (!first) {
        out += ',';
    }
    out += JsonQuote(name);
    out += ':';
    out += JsonQuote(Cp1252ToUtf8(cp1252));
}

std::string DescribeChar(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    if (c == 0xB5) {
        return std::string("the field separator \"\xC2\xB5\" (") + code + ")";
    }
    if (c == '\r' || c == '\n') {
        return std::string("a line break (") + code + ")";
    }
    if (c == 0xFFFD) {
        return "invalid UTF-8";
    }
    return std::string("the character ") + code + ", which Windows-1252 cannot hold";
}

struct Section
{
    std::string_view name;   // member of the document
    std::string_view record; // one record, in messages
    std::array<std::string_view, 3> fields;
    std::size_t fieldCount;
};

constexpr Section kAccounts{"accounts", "account", {"type", "username", "password"}, 3};
constexpr Section kBookmarks{"bookmarks", "bookmark", {"url", "category"}, 2};
constexpr Section kNotes{"notes", "note", {"text", "date"}, 2};

// The fields of each record of one section, converted to Windows-1252, in the section's field order.
template <typename Emit> void ReadSection(const JsonValue& doc, const Section& section, Emit emit)
{
    const JsonValue* list = doc.Find(section.name);
    if (!list) {
        return;
    }
    if (list->kind != JsonValue::Kind::Array) {
        throw ImportError("\"" + std::string(section.name) + "\" must be an array, not " +
                          std::string(KindName(list->kind)));
    }
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const JsonValue& item = list->items[i];
        const std::string where = std::string(section.record) + " " + std::to_string(i + 1);
        if (item.kind != JsonValue::Kind::Object) {
            throw ImportError(where + " must be an object, not " + std::string(KindName(item.kind)));
        }
        for (const auto& name : item.names) {
            bool known = false;
            for (std::size_t f = 0; f < section.fieldCount; ++f) {
                known = known || name == section.fields[f];
            }
            if (!known) {
                throw ImportError(where + " has an unknown field \"" + name + "\"");
            }
        }
        std::array<std::string, 3> texts;
        for (std::size_t f = 0; f < section.fieldCount; ++f) {
            const std::string fieldWhere = where + ", field \"" + std::string(section.fields[f]) + "\"";
            const JsonValue* value = item.Find(section.fields[f]);
            if (!value) {
                throw ImportError(fieldWhere + " is missing");
            }
            if (value->kind != JsonValue::Kind::String) {
                throw ImportError(fieldWhere + " must be a string, not " + std::string(KindName(value->kind)));
            }
            if (const auto bad = vault::FindUnstorable(value->text)) {
                throw ImportError(fieldWhere + " holds " + DescribeChar(*bad) + "; a vault cannot store it");
            }
            texts[f] = *vault::Utf8ToCp1252(value->text);
        }
        emit(texts);
    }
}

} // namespace

std::string RecordsToJson(const vault::Records& records)
{
    std::string out = "{\"accounts\":[";
    for (std::size_t i = 0; i < records.accounts.size(); ++i) {
        const auto& a = records.accounts[i];
        out += i ? ",{" : "{";
        AppendMember(out, "type", a.type, true);
        AppendMember(out, "username", a.username, false);
        AppendMember(out, "password", a.password, false);
        out += '}';
    }
    out += "],\"bookmarks\":[";
    for (std::size_t i = 0; i < records.bookmarks.size(); ++i) {
        const auto& b = records.bookmarks[i];
        out += i ? ",{" : "{";
        AppendMember(out, "url", b.url, true);
        AppendMember(out, "category", b.category, false);
        out += '}';
    }
    out += "],\"notes\":[";
    for (std::size_t i = 0; i < records.notes.size(); ++i) {
        const auto& n = records.notes[i];
        out += i ? ",{" : "{";
        AppendMember(out, "text", n.text, true);
        AppendMember(out, "date", n.date, false);
        out += '}';
    }
    out += "]}";
    return out;
}

vault::Records RecordsFromJson(std::string_view json)
{
    const JsonValue doc = ParseJson(json);
    if (doc.kind != JsonValue::Kind::Object) {
        throw ImportError("The document must be an object, not " + std::string(KindName(doc.kind)));
    }
    for (const auto& name : doc.names) {
        if (name != kAccounts.name && name != kBookmarks.name && name != kNotes.name) {
            throw ImportError("Unknown member \"" + name + "\"; expected accounts, bookmarks and notes");
        }
    }
    vault::Records records;
    ReadSection(doc, kAccounts, [&](auto& t) {
        records.accounts.push_back({std::move(t[0]), std::move(t[1]), std::move(t[2])});
    });
    ReadSection(doc, kBookmarks, [&](auto& t) { records.bookmarks.push_back({std::move(t[0]), std::move(t[1])}); });
    ReadSection(doc, kNotes, [&](auto& t) { records.notes.push_back({std::move(t[0]), std::move(t[1])}); });
    return records;
}

} // namespace kvf::cli
