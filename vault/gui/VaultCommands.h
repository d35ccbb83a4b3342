#pragma once
// File > Save and File > Load over the main window's three record lists.

#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"
#include "vault/VaultFile.h"
#include "gui/CommandHost.h"
#include "vault/gui/RecordChanges.h"
#include "vault/gui/RecordLists.h"
#include "vault/gui/SharedState.h"

#include <QString>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace kvf::vault {

class VaultCommands
{
public:
    enum class LoadOutcome { Loaded, InvalidKey, Cancelled };

    VaultCommands(RecordLists& lists, SharedState& state, gui::CommandHost& host, platform::Prompter& prompter,
                  platform::FileDialogs& dialogs, platform::MessageBoxes& messages);
    VaultCommands(const VaultCommands&) = delete;
    VaultCommands& operator=(const VaultCommands&) = delete;

    // Read and write failures throw VaultError with the user-facing text. The key comes from the virtual
    // keyboard in KeyboardKeyMode, else from the key prompt; it lives in a wiping string for this Save only.
    // An empty key is saved only when the user agrees.
    void Save();
    // A damaged vault (found, but with lines that may be damaged) is loaded only when the user agrees;
    // Cancelled otherwise, with the lists untouched. Loaded, it counts as changed, so closing asks to save.
    LoadOutcome Load();
    // The start-up load of "kvf /r FILE" (StartupVaultPath): no dialog, always the key prompt; the rows are
    // appended. A damaged vault is asked about as by Load.
    LoadOutcome StartupLoad();

    // Closing the window: when records changed since the last Load or Save, asks whether to save them first
    // (Yes runs Save). False when the window should stay: Cancel, or a Save that did not happen.
    bool MayClose();

private:
    // The masked key prompt, starting empty: the key's Windows-1252 bytes, nullopt on Cancel. The prompt's
    // own copy of the text is wiped.
    std::optional<core::SecureString> AskKey(const QString& prompt);
    // The key for Load or Save, as KeyboardKeyMode says; nullopt when the prompt was cancelled.
    std::optional<core::SecureString> ChooseKey();
    // Asks for the key a second time (masked); when the two differ, says so. True only when they match.
    bool KeyConfirmed(const core::SecureString& key);
    // Decrypts and parses the file's text and fills the lists when the key was right (and, for a damaged
    // vault, the user agreed). No decrypted line is kept afterwards.
    LoadOutcome LoadBytes(std::string_view fileBytes, const QString& path, const std::optional<core::SecureString>& key,
                          bool replace);

    // What the vault file was when this program last loaded or saved it: its path and its identity, size
    // and modification time. A Save over it asks first when any of them changed.
    struct FileStamp
    {
        std::filesystem::path path;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
    };
    static std::optional<FileStamp> StampOf(const std::filesystem::path& path);
    static bool SameFile(const FileStamp& a, const FileStamp& b);
    // False when the vault at target changed since it was loaded or saved here and the user keeps it.
    bool MayReplace(const std::filesystem::path& target, const QString& shownPath);

    RecordLists& m_lists;
    SharedState& m_state;
    gui::CommandHost& m_host;
    platform::Prompter& m_prompter;
    platform::FileDialogs& m_dialogs;
    platform::MessageBoxes& m_messages;
    RecordChanges m_changes;
    std::optional<FileStamp> m_vaultStamp;
};

} // namespace kvf::vault
