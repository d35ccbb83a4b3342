#pragma once
// The main window's four lists, which are the store of every record: one row per record, one column per
// field, in the order of the record layout table (vault/RecordLayout.h). Rows are read and written only here.

#include "vault/RecordLayout.h"

#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace kvf::vault {

// Column numbers by name, checked against the layout table in RecordLists.cpp.
enum AccountColumn : int { kAccountType = 0, kAccountUserName = 1, kAccountPassword = 2 };
enum BookmarkColumn : int { kBookmarkUrl = 0, kBookmarkCategory = 1 };
enum NoteColumn : int { kNoteText = 0, kNoteDate = 1 };

class RecordLists
{
public:
    // ListView1, ListView3, ListView4.
    RecordLists(QTreeWidget* accounts, QTreeWidget* bookmarks, QTreeWidget* notes);

    QTreeWidget* List(Section section) const;

    // The first selected row in list order, or null.
    QTreeWidgetItem* Selected(Section section) const;
    void Append(Section section, const QStringList& fields);
    void RemoveSelected(Section section);

    // The records for the vault file, in Windows-1252. A field the vault cannot hold throws VaultError
    // naming the record, the field and the character.
    Records ToRecords() const;
    // Rows for the records, all built before any list changes, so a failure leaves the lists as they were.
    void Fill(const Records& records, bool replace);

private:
    QTreeWidget* m_accounts;
    QTreeWidget* m_bookmarks;
    QTreeWidget* m_notes;
};

} // namespace kvf::vault
