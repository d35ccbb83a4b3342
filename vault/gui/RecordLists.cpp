#include "vault/gui/RecordLists.h"

#include "vault/Cp1252.h"
#include "vault/Wipe.h"

#include <QByteArray>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kvf::vault {
namespace {

// Windows-1252 bytes to QString through a table built once from the project's codec; a load of a
// large vault turns millions of fields into text, so this skips the UTF-8 detour per field.
const std::array<QChar, 256>& Cp1252Table()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            const QString text = QString::fromStdString(Cp1252ToUtf8(one));
            t[static_cast<std::size_t>(b)] = text.isEmpty() ? QChar() : text.at(0);
        }
        return t;
    }();
    return table;
}

QString FromCp1252(std::string_view bytes)
{
    const auto& table = Cp1252Table();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = table[static_cast<unsigned char>(c)];
    }
    return text;
}

// A field for the vault file. A character outside Windows-1252 or a line break (which would split
// the record across lines and shift every record after it) is refused, never replaced.
std::string FieldToCp1252(const QString& text, const char* list, int row, const char* column)
{
    QByteArray utf8 = text.toUtf8();
    char32_t bad = 0;
    auto converted = Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), &bad);
    WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (converted) {
        const auto lineBreak = converted->find_first_of("\r\n");
        if (lineBreak == std::string::npos) {
            return std::move(*converted);
        }
        bad = static_cast<unsigned char>((*converted)[lineBreak]);
        WipeString(*converted);
    }
    const QString shown = bad < 0x20 ? QStringLiteral("line break") : QString::fromUcs4(&bad, 1);
    const QString code = QStringLiteral("%1").arg(static_cast<uint>(bad), 4, 16, QLatin1Char('0')).toUpper();
    throw VaultError(QStringLiteral("%1 %2, %3: the character \"%4\" (U+%5) cannot be stored in a vault file. "
                                    "Nothing was saved.")
                         .arg(QString::fromLatin1(list))
                         .arg(row + 1)
                         .arg(QString::fromLatin1(column))
                         .arg(shown, code)
                         .toStdString());
}

// Rows are built off-screen first; a failure half-way leaves the list as it was.
template <typename Record, typename ToColumns>
QList<QTreeWidgetItem*> BuildItems(const std::vector<Record>& records, ToColumns toColumns)
{
    std::vector<std::unique_ptr<QTreeWidgetItem>> owned;
    owned.reserve(records.size());
    for (const Record& record : records) {
        owned.push_back(std::make_unique<QTreeWidgetItem>(toColumns(record)));
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(owned.size()));
    for (auto& item : owned) {
        items.append(item.release());
    }
    return items;
}

void FillList(QTreeWidget* list, const QList<QTreeWidgetItem*>& items, bool replace)
{
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    if (replace) {
        list->clear();
    }
    list->addTopLevelItems(items); // takes ownership
    list->setUpdatesEnabled(updates);
}

} // namespace

RecordLists::RecordLists(QTreeWidget* accounts, QTreeWidget* bookmarks, QTreeWidget* notes, QTreeWidget* files)
    : m_accounts(accounts), m_bookmarks(bookmarks), m_notes(notes), m_files(files)
{
}

QTreeWidget* RecordLists::List(RecordKind kind) const
{
    switch (kind) {
    case RecordKind::Account:
        return m_accounts;
    case RecordKind::Bookmark:
        return m_bookmarks;
    case RecordKind::Note:
        return m_notes;
    }
    return m_accounts;
}

QTreeWidgetItem* RecordLists::Selected(RecordKind kind) const
{
    QTreeWidget* list = List(kind);
    QTreeWidgetItem* first = nullptr;
    int firstIndex = -1;
    for (QTreeWidgetItem* item : list->selectedItems()) {
        const int index = list->indexOfTopLevelItem(item);
        if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
            first = item;
            firstIndex = index;
        }
    }
    return first;
}

void RecordLists::Append(RecordKind kind, const QStringList& fields)
{
    List(kind)->addTopLevelItem(new QTreeWidgetItem(fields));
}

void RecordLists::RemoveSelected(RecordKind kind)
{
    delete Selected(kind);
}

Records RecordLists::ToRecords() const
{
    Records records;
    try {
        // Each field goes straight into its record, so a refusal half-way leaves nothing unwiped behind.
        records.accounts.reserve(static_cast<std::size_t>(m_accounts->topLevelItemCount()));
        for (int i = 0; i < m_accounts->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_accounts->topLevelItem(i);
            Account& account = records.accounts.emplace_back();
            account.type = FieldToCp1252(item->text(kAccountType), "Account", i, "type");
            account.username = FieldToCp1252(item->text(kAccountUserName), "Account", i, "user name");
            account.password = FieldToCp1252(item->text(kAccountPassword), "Account", i, "password");
        }
        records.bookmarks.reserve(static_cast<std::size_t>(m_bookmarks->topLevelItemCount()));
        for (int i = 0; i < m_bookmarks->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_bookmarks->topLevelItem(i);
            Bookmark& bookmark = records.bookmarks.emplace_back();
            bookmark.url = FieldToCp1252(item->text(kBookmarkUrl), "Bookmark", i, "URL");
            bookmark.category = FieldToCp1252(item->text(kBookmarkCategory), "Bookmark", i, "category");
        }
        records.notes.reserve(static_cast<std::size_t>(m_notes->topLevelItemCount()));
        for (int i = 0; i < m_notes->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_notes->topLevelItem(i);
            Note& note = records.notes.emplace_back();
            note.text = FieldToCp1252(item->text(kNoteText), "Note", i, "text");
            note.date = FieldToCp1252(item->text(kNoteDate), "Note", i, "date");
        }
    } catch (...) {
        WipeRecords(records);
        throw;
    }
    return records;
}

void RecordLists::Fill(const Records& records, bool replace)
{
    auto accounts = BuildItems(records.accounts, [](const Account& a) {
        return QStringList{FromCp1252(a.type), FromCp1252(a.username), FromCp1252(a.password)};
    });
    auto bookmarks = BuildItems(records.bookmarks, [](const Bookmark& b) {
        return QStringList{FromCp1252(b.url), FromCp1252(b.category)};
    });
    auto notes = BuildItems(records.notes, [](const Note& n) {
        return QStringList{FromCp1252(n.text), FromCp1252(n.date)};
    });
    FillList(m_accounts, accounts, replace);
    FillList(m_bookmarks, bookmarks, replace);
    FillList(m_notes, notes, replace);
}

} // namespace kvf::vault
