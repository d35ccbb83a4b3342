#pragma once
// The context-menu commands that add, edit and remove accounts, bookmarks and notes, the bookmarks'
// Visit, and the reminder check that runs after every load.

#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace kvf::vault {

class RecordCommands
{
public:
    struct Context
    {
        QTreeWidget* accounts = nullptr;  // ListView1: type | user name | password
        QTreeWidget* bookmarks = nullptr; // ListView3: URL | category
        QTreeWidget* notes = nullptr;     // ListView4: note | date
        platform::Prompter* prompter = nullptr;
        platform::Shell* shell = nullptr;
        platform::MessageBoxes* messages = nullptr;
        std::function<void(const QString& title, const QString& text)> showPopup;
        std::function<QDate()> today = [] { return QDate::currentDate(); };
    };

    explicit RecordCommands(Context context);

    void AddAccount();
    void DeleteAccount();
    void EditAccount();

    void AddBookmark();
    void RemoveBookmark();
    void EditBookmark();
    void VisitBookmark();

    void AddNote();
    void RemoveNote();
    void EditNote();

    // One popup per note dated today (dd/MM/yyyy, exact text match), in list order.
    void ShowDueNotes();

    // The refusal shown when an answer cannot be stored in a vault file.
    static QString UnstorableMessage(char32_t character);

private:
    // Shows the refusal and returns false when one of the texts cannot be stored in a vault file.
    bool Storable(const QStringList& fields);

    Context m_ctx;
};

} // namespace kvf::vault
