/*
 * Converts between vault records and the JSON exchange text. Export walks each section, turns
 * every Windows-1252 field into UTF-8 in a reused buffer and quotes it. Import parses the whole
 * document, rejects unknown top-level members, then reads the sections in record-layout order.
 * Every record must be an object with exactly the known fields, each a string the vault can store;
 * the text is converted to Windows-1252 before it is appended.
 */
#include "cli/RecordsJson.h"

#include "cli/Json.h"
#include "core/Cp1252.h"
#include "vault/FieldRule.h"

#include <array>

namespace kvf::cli {
namespace {

using core::SecureString;
using vault::SectionLayout;

// The records of one section, each field converted to Windows-1252, in the table's field order.
void ReadSection(const JsonValue& doc, const SectionLayout& section, vault::Records& records)
{
    // A missing section is no error; it simply adds no records.
    const JsonValue* list = doc.Find(section.listName);
    if (!list) {
        return;
    }
    if (list->kind != JsonValue::Kind::Array) {
        throw ImportError("\"" + std::string(section.listName) + "\" must be an array, not " +
                          std::string(KindName(list->kind)));
    }
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const JsonValue& item = list->items[i];
        // Names the item by its 1-based position, so the first reads as the record name followed
        // by " 1".
        const std::string where = std::string(section.recordName) + " " + std::to_string(i + 1);
        if (item.kind != JsonValue::Kind::Object) {
            throw ImportError(where + " must be an object, not " + std::string(KindName(item.kind)));
        }
        // A member outside the section's field list fails the whole import rather than being
        // dropped.
        for (const auto& name : item.names) {
            bool known = false;
            for (std::size_t f = 0; f < section.fieldCount; ++f) {
                known = known || name == section.fields[f].name;
            }
            if (!known) {
                throw ImportError(where + " has an unknown field \"" + name + "\"");
            }
        }
        // Fields past fieldCount stay empty, so a two-field section such as bookmarks hands
        // AppendRecord an empty third text.
        std::array<SecureString, 3> texts;
        for (std::size_t f = 0; f < section.fieldCount; ++f) {
            const std::string fieldWhere = where + ", field \"" + std::string(section.fields[f].name) + "\"";
            const JsonValue* value = item.Find(section.fields[f].name);
            if (!value) {
                throw ImportError(fieldWhere + " is missing");
            }
            if (value->kind != JsonValue::Kind::String) {
                throw ImportError(fieldWhere + " must be a string, not " + std::string(KindName(value->kind)));
            }
            // The check runs on the UTF-8 text before conversion, and FieldFaultText is given the
            // 0-based record index i.
            if (const auto bad = vault::FindUnstorable(value->text)) {
                throw ImportError(vault::FieldFaultText(section, i, f, *bad));
            }
            core::Utf8ToCp1252(value->text, texts[f]);
        }
        vault::AppendRecord(records, section.section, texts);
    }
}

} // namespace

SecureString RecordsToJson(const vault::Records& records)
{
    SecureString out;
    SecureString utf8;
    out += '{';
    vault::ForEachSection(records, [&](const SectionLayout& section, const auto& list) {
        // Every section except the table's first is preceded by a comma.
        if (section.section != vault::kRecordLayout.front().section) {
            out += ',';
        }
        AppendJsonQuoted(out, section.listName);
        out += ":[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            out += i ? ",{" : "{";
            const auto fields = vault::FieldsOf(list[i]);
            for (std::size_t f = 0; f < section.fieldCount; ++f) {
                if (f) {
                    out += ',';
                }
                AppendJsonQuoted(out, section.fields[f].name);
                out += ':';
                // One buffer serves every field; clearing it keeps the previous field's text out
                // of this one.
                utf8.clear();
                core::AppendCp1252AsUtf8(utf8, *fields[f]);
                AppendJsonQuoted(out, utf8);
            }
            out += '}';
        }
        out += ']';
    });
    out += '}';
    return out;
}

vault::Records RecordsFromJson(std::string_view json)
{
    const JsonValue doc = ParseJson(json);
    if (doc.kind != JsonValue::Kind::Object) {
        throw ImportError("The document must be an object, not " + std::string(KindName(doc.kind)));
    }
    // Duplicate names are already refused by ParseJson, so this loop only has to catch names
    // outside the layout.
    for (const auto& name : doc.names) {
        bool known = false;
        for (const auto& section : vault::kRecordLayout) {
            known = known || name == section.listName;
        }
        if (!known) {
            throw ImportError("Unknown member \"" + name + "\"; expected accounts, bookmarks and notes");
        }
    }
    vault::Records records;
    // Sections are read in table order, whatever order the document lists them in.
    for (const auto& section : vault::kRecordLayout) {
        ReadSection(doc, section, records);
    }
    return records;
}

} // namespace kvf::cli
