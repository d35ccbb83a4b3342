#pragma once
// The context-menu commands that add, edit and remove accounts, bookmarks and notes, the bookmarks'
// Visit, and the reminder check that runs after every load.

#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "gui/CommandHost.h"
#include "vault/gui/RecordLists.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kvf::vault {

class RecordCommands
{
public:
    RecordCommands(RecordLists& lists, gui::CommandHost& host, platform::Prompter& prompter, platform::Shell& shell,
                   platform::MessageBoxes& messages);

    void AddAccount();
    void DeleteAccount();
    void EditAccount();
    // Options > Clear list: empties the accounts (only them) after "Remove all N accounts from the list?".
    void ClearAccounts();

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
    // A note's date, asked until it is dd/mm/yyyy or yyyy-mm-dd (returned as dd/mm/yyyy) or Cancel (nullopt); a
    // refusal names the expected form and asks again with what was typed. keep (when not null) is taken as it is.
    std::optional<QString> AskNoteDate(const QString& caption, const QString& prompt, const QString& initial,
                                       const QString& keep);
    // Shows the refusal and returns false when one of the texts cannot be stored in a vault file.
    bool Storable(const QStringList& fields);
    // Prompts for the fields of a selected row (one prompt per column, the current text as default) and
    // stores them when they can be stored.
    void EditSelected(Section section, const QStringList& prompts);

    RecordLists& m_lists;
    gui::CommandHost& m_host;
    platform::Prompter& m_prompter;
    platform::Shell& m_shell;
    platform::MessageBoxes& m_messages;
};

} // namespace kvf::vault
