#pragma once
// The main window's four lists, which are the store of every record: one row per record, one column per
// field in the order the vault file keeps them. Everything that reads or writes rows goes through here.

#include "vault/VaultFile.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace kvf::vault {

enum class RecordKind { Account, Bookmark, Note };

// Columns of each list.
enum AccountColumn : int { kAccountType = 0, kAccountUserName = 1, kAccountPassword = 2 };
enum BookmarkColumn : int { kBookmarkUrl = 0, kBookmarkCategory = 1 };
enum NoteColumn : int { kNoteText = 0, kNoteDate = 1 };

class RecordLists
{
public:
    // ListView1, ListView3, ListView4 and the Files tab's ListView2 (may be null where no files are kept).
    RecordLists(QTreeWidget* accounts, QTreeWidget* bookmarks, QTreeWidget* notes, QTreeWidget* files = nullptr);

    QTreeWidget* List(RecordKind kind) const;
    QTreeWidget* Files() const { return m_files; }

    // The first selected row in list order, or null.
    QTreeWidgetItem* Selected(RecordKind kind) const;
    void Append(RecordKind kind, const QStringList& fields);
    void RemoveSelected(RecordKind kind);

    // The records for the vault file. A field holding a character the file cannot store throws VaultError
    // naming the record and field; nothing is converted half-way.
    Records ToRecords() const;
    // Rows for the records, built off-screen first so that a failure half-way leaves the lists as they were.
    void Fill(const Records& records, bool replace);

private:
    QTreeWidget* m_accounts;
    QTreeWidget* m_bookmarks;
    QTreeWidget* m_notes;
    QTreeWidget* m_files;
};

} // namespace kvf::vault
