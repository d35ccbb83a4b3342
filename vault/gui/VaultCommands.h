#pragma once
// File > Save and File > Load over the main window's three record lists.

#include "platform/FileDialogs.h"
#include "platform/Prompter.h"
#include "vault/VaultFile.h"

#include <QString>

#include <functional>
#include <optional>

class QTreeWidget;

namespace kvf::vault {

class VaultCommands
{
public:
    struct Context
    {
        QTreeWidget* accounts = nullptr;  // ListView1: type | user name | password
        QTreeWidget* bookmarks = nullptr; // ListView3: URL | category
        QTreeWidget* notes = nullptr;     // ListView4: note | date
        platform::Prompter* prompter = nullptr;
        platform::FileDialogs* dialogs = nullptr;
        std::function<void(const QString&)> setStatus; // status panel 0
        std::function<void()> showDueNotes;
        std::function<QString()> keyboardKey; // the virtual keyboard's entry text
    };

    enum class LoadOutcome { Loaded, InvalidKey, Cancelled };

    explicit VaultCommands(Context context);
    ~VaultCommands();
    VaultCommands(const VaultCommands&) = delete;
    VaultCommands& operator=(const VaultCommands&) = delete;

    // Read and write failures throw VaultError with the user-facing text.
    void Save(bool keyboardKeyMode, QString& vaultKey);
    LoadOutcome Load(bool keyboardKeyMode, QString& vaultKey);
    // The start-up load of "kvf /r FILE": no dialog, always the key prompt; the rows are appended.
    LoadOutcome StartupLoad(const QString& path, QString& vaultKey);

    // The line buffer of the last Load or Save.
    const Lines& Memo2() const { return m_memo2; }

private:
    // The masked key prompt; vaultKey starts empty and keeps the entered text. nullopt on Cancel.
    std::optional<QString> AskKey(QString& vaultKey);

    Context m_ctx;
    Lines m_memo2;
};

} // namespace kvf::vault
