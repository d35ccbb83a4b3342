/*
 * Moves records between the three tree-widget lists and the vault's Records, converting every
 * field between Windows-1252 bytes and QString. Fill first builds each section's rows as owned
 * items and only then hands them to the widgets in batches. ToRecords reads every row back and
 * throws on the first field the field rule refuses. Selected and RemoveSelected act on the
 * selected top-level row with the lowest index.
 */
#include "vault/gui/RecordLists.h"

#include "core/Cp1252.h"
#include "vault/FieldRule.h"
#include "vault/VaultFile.h"
#include "gui/SecureUtf8.h"

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvf::vault {

// These tie the column enums in RecordLists.h to the layout table by field name, so reordering
// either one without the other stops the build.
static_assert(LayoutOf(Section::Accounts).fields[kAccountType].name == "type");
static_assert(LayoutOf(Section::Accounts).fields[kAccountUserName].name == "username");
static_assert(LayoutOf(Section::Accounts).fields[kAccountPassword].name == "password");
static_assert(LayoutOf(Section::Bookmarks).fields[kBookmarkUrl].name == "url");
static_assert(LayoutOf(Section::Bookmarks).fields[kBookmarkCategory].name == "category");
static_assert(LayoutOf(Section::Notes).fields[kNoteText].name == "text");
static_assert(LayoutOf(Section::Notes).fields[kNoteDate].name == "date");

namespace {

using OwnedItems = std::vector<std::unique_ptr<QTreeWidgetItem>>;

// Windows-1252 bytes to QString through a table built once from the project's codec; a load of a
// large vault turns millions of fields into text, so this skips the UTF-8 detour per field.
const std::array<QChar, 256>& Cp1252Table()
{
    // Built once, on the first call, as a function-local static. A byte whose conversion yields
    // empty text maps to a null QChar, and only the first UTF-16 unit of any longer result is
    // kept.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            const QString text = QString::fromStdString(core::Cp1252ToUtf8(one));
            t[static_cast<std::size_t>(b)] = text.isEmpty() ? QChar() : text.at(0);
        }
        return t;
    }();
    return table;
}

QString FromCp1252(std::string_view bytes)
{
    const auto& table = Cp1252Table();
    // One byte gives exactly one QChar, so the string is sized to the byte count and the loop
    // writes every slot.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = table[static_cast<unsigned char>(c)];
    }
    return text;
}

// A field for the vault file, under the one field rule; a refused character is never replaced.
SecureString FieldToCp1252(const QString& text, const SectionLayout& layout, int row, std::size_t field)
{
    SecureString bytes;
    char32_t bad = 0;
    // There are two refusals: the conversion rejects characters outside Windows-1252 and sets bad,
    // and FindUnstorableCp1252 rejects bytes the field rule bars. Either one falls through to the
    // throw.
    if (core::Utf8ToCp1252(gui::SecureUtf8(text).View(), bytes, &bad)) {
        const auto fault = FindUnstorableCp1252(bytes.View());
        if (!fault) {
            return bytes;
        }
        bad = *fault;
    }
    // The row is shown counting from 1: row 2 is reported as "<section caption> 3, <field
    // caption>: …".
    throw VaultError(std::string(layout.caption) + ' ' + std::to_string(row + 1) + ", " +
                     std::string(layout.fields[field].caption) + ": " + UnstorableText(bad) + " Nothing was saved.");
}

template <typename Record> OwnedItems BuildItems(const SectionLayout& layout, const std::vector<Record>& records)
{
    OwnedItems items;
    items.reserve(records.size());
    for (const Record& record : records) {
        QStringList columns;
        const auto fields = FieldsOf(record);
        // Only the layout's fieldCount fields are read, in layout order, so column f holds field
        // f.
        for (std::size_t f = 0; f < layout.fieldCount; ++f) {
            columns << FromCp1252(fields[f]->View());
        }
        items.push_back(std::make_unique<QTreeWidgetItem>(columns));
    }
    return items;
}

void FillList(QTreeWidget* list, OwnedItems& owned, bool replace)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(owned.size()));
    for (auto& item : owned) {
        // Ownership leaves the unique_ptrs here and passes to the widget through addTopLevelItems.
        items.append(item.release());
    }
    const bool updates = list->updatesEnabled();
    // Repainting is paused for the clear and the batch add, then restored to whatever state it had
    // before.
    list->setUpdatesEnabled(false);
    if (replace) {
        list->clear();
    }
    list->addTopLevelItems(items); // takes ownership
    list->setUpdatesEnabled(updates);
}

} // namespace

RecordLists::RecordLists(QTreeWidget* accounts, QTreeWidget* bookmarks, QTreeWidget* notes)
    : m_accounts(accounts), m_bookmarks(bookmarks), m_notes(notes)
{
}

QTreeWidget* RecordLists::List(Section section) const
{
    switch (section) {
    case Section::Accounts:
        return m_accounts;
    case Section::Bookmarks:
        return m_bookmarks;
    case Section::Notes:
        return m_notes;
    }
    // Reached only for a value outside the enum.
    return m_accounts;
}

QTreeWidgetItem* RecordLists::Selected(Section section) const
{
    QTreeWidget* list = List(section);
    QTreeWidgetItem* first = nullptr;
    int firstIndex = -1;
    // selectedItems is not in row order, so the lowest top-level index is kept. A child item,
    // whose index is -1, is skipped.
    for (QTreeWidgetItem* item : list->selectedItems()) {
        const int index = list->indexOfTopLevelItem(item);
        if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
            first = item;
            firstIndex = index;
        }
    }
    return first;
}

void RecordLists::Append(Section section, const QStringList& fields)
{
    List(section)->addTopLevelItem(new QTreeWidgetItem(fields));
}

void RecordLists::RemoveSelected(Section section)
{
    // With nothing selected this deletes null and does nothing; deleting a QTreeWidgetItem takes
    // it out of its tree.
    delete Selected(section);
}

Records RecordLists::ToRecords() const
{
    Records records;
    ForEachSection(records, [this](const SectionLayout& layout, auto& list) {
        const QTreeWidget* tree = List(layout.section);
        list.reserve(static_cast<std::size_t>(tree->topLevelItemCount()));
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            // Each row appends a default record whose fields are then filled in place. A throw
            // discards the partly built Records with the local.
            const auto fields = FieldsOf(list.emplace_back());
            for (std::size_t f = 0; f < layout.fieldCount; ++f) {
                *fields[f] = FieldToCp1252(tree->topLevelItem(row)->text(static_cast<int>(f)), layout, row, f);
            }
        }
    });
    return records;
}

void RecordLists::Fill(const Records& records, bool replace)
{
    // One slot per layout entry, indexed by the section's numeric value.
    std::array<OwnedItems, kRecordLayout.size()> items;
    ForEachSection(records, [&items](const SectionLayout& layout, const auto& list) {
        items[static_cast<std::size_t>(layout.section)] = BuildItems(layout, list);
    });
    // The widgets are touched only here, after every section's items have been built.
    for (const SectionLayout& layout : kRecordLayout) {
        FillList(List(layout.section), items[static_cast<std::size_t>(layout.section)], replace);
    }
}

} // namespace kvf::vault
