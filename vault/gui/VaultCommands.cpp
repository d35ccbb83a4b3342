#include "vault/gui/VaultCommands.h"

#include "core/Cp1252.h"
#include "core/ReadFile.h"
#include "core/Utf8.h"
#include "gui/FilePath.h"
#include "gui/SecureUtf8.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace kvf::vault {
namespace {

// Qt's wildcard matching is case-sensitive on Linux; a vault file may as well be named ".kvf".
const QString kFilter = QStringLiteral("KVF Files (*.[Kk][Vv][Ff])");
const QString kKeyCaption = QStringLiteral("KEY");
const QString kKeyPrompt = QStringLiteral("Enter KEY");
const QString kConfirmPrompt = QStringLiteral("Confirm The Key");
const QString kListSaved = QStringLiteral("List Saved");
const QString kListLoaded = QStringLiteral("List Loaded");
const QString kInvalidKey = QStringLiteral("Invalid Key");
const QString kReplaceCaption = QStringLiteral("Confirm Save As");
const QString kDamagedCaption = QStringLiteral("Damaged Vault");
const QString kLoadReadable = QStringLiteral("Load what can be read");
const QString kCancel = QStringLiteral("Cancel");
const QString kReplace = QStringLiteral("Replace");
const QString kChangedCaption = QStringLiteral("Vault Changed");
const QString kEmptyKeyQuestion =
    QStringLiteral("The key is empty: an empty key protects nothing, anyone can read the vault.\nSave it anyway?");

// Overwrites a copy of key text Qt handed out once it has been converted.
class Wiped
{
public:
    explicit Wiped(QString& text) : m_text(text) {}
    ~Wiped()
    {
        m_text.fill(QChar());
        m_text.clear();
    }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

private:
    QString& m_text;
};

// The key text as the Windows-1252 bytes the key is derived from.
SecureString KeyBytes(const QString& text)
{
    try {
        return core::KeyToCp1252(gui::SecureUtf8(text).View());
    } catch (const core::KeyCharacterError& e) {
        throw VaultError("The key holds the character " + core::QuotedCharacter(e.Character()) +
                         ", which a vault key cannot hold. Choose a key of Windows-1252 characters.");
    }
}

} // namespace

VaultCommands::VaultCommands(RecordLists& lists, SharedState& state, gui::CommandHost& host,
                             platform::Prompter& prompter, platform::FileDialogs& dialogs,
                             platform::MessageBoxes& messages)
    : m_lists(lists), m_state(state), m_host(host), m_prompter(prompter), m_dialogs(dialogs),
      m_messages(messages), m_changes{lists.List(Section::Accounts), lists.List(Section::Bookmarks),
                                      lists.List(Section::Notes)}
{
}

std::optional<SecureString> VaultCommands::AskKey(const QString& prompt)
{
    QString typed;
    const bool answered = m_prompter.PromptForText(kKeyCaption, prompt, typed, true);
    Wiped wiped(typed);
    if (!answered) {
        return std::nullopt;
    }
    return KeyBytes(typed);
}

std::optional<SecureString> VaultCommands::ChooseKey()
{
    if (m_state.KeyboardKeyMode) {
        QString entry = m_host.KeyboardEntryText();
        Wiped wiped(entry);
        return KeyBytes(entry);
    }
    return AskKey(kKeyPrompt);
}

bool VaultCommands::KeyConfirmed(const SecureString& key)
{
    std::optional<SecureString> again;
    try {
        again = AskKey(kConfirmPrompt);
    } catch (const VaultError&) {
        again = SecureString(); // a character no key can hold differs from the key
    }
    const bool answered = again.has_value();
    const bool same = answered && *again == key;
    if (answered && !same) {
        m_messages.Show(QStringLiteral("The two keys differ. Nothing was saved."), kKeyCaption,
                        platform::MessageIcon::Error);
    }
    return same;
}

std::optional<VaultCommands::FileStamp> VaultCommands::StampOf(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return FileStamp{error ? path : canonical, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool VaultCommands::SameFile(const FileStamp& a, const FileStamp& b)
{
    return a.path == b.path && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool VaultCommands::MayReplace(const std::filesystem::path& target, const QString& shownPath)
{
    const auto now = StampOf(target);
    if (!m_vaultStamp || !now || now->path != m_vaultStamp->path || SameFile(*now, *m_vaultStamp)) {
        return true;
    }
    // A second copy, kvf-cli or a sync tool wrote it: replacing it silently would drop that change.
    return m_messages.AskChoice(
        QStringLiteral("The vault \"%1\" was changed by another program since it was loaded. Replace it anyway?")
            .arg(shownPath),
        kChangedCaption, kReplace, kCancel);
}

void VaultCommands::Save()
{
    const auto chosen = m_dialogs.SaveFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    Records records = m_lists.ToRecords();

    // Asked here rather than by the dialog: the dialog sees the name before ".KVF" is added.
    const auto target = WithVaultExtension(gui::ToPath(*chosen));
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error)) &&
        m_messages.Ask(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                           .arg(QFile::decodeName(QByteArray::fromStdString(target.native()))),
                       kReplaceCaption, false) != platform::Answer::Yes) {
        return;
    }

    // The key lives only as long as this Save, in a wiping string.
    const std::optional<SecureString> VaultKey = ChooseKey();
    if (!VaultKey) {
        return; // a cancelled key must not write the passwords in plain text
    }
    // A mistyped key would lock every record away, so a typed key is typed twice.
    if (!m_state.KeyboardKeyMode && !KeyConfirmed(*VaultKey)) {
        return;
    }
    if (VaultKey->empty() && m_messages.Ask(kEmptyKeyQuestion, kKeyCaption, false) != platform::Answer::Yes) {
        return;
    }

    // Asked last, just before the write, so a change made while the prompts were open counts too.
    if (!MayReplace(target, QFile::decodeName(QByteArray::fromStdString(target.native())))) {
        return;
    }

    SaveVault(target, records, VaultKey->View());
    m_vaultStamp = StampOf(target);
    m_changes.MarkSaved();
    m_host.SetStatus(kListSaved);
}

VaultCommands::LoadOutcome VaultCommands::LoadBytes(std::string_view fileBytes, const QString& path,
                                                    const std::optional<SecureString>& key, bool replace)
{
    ParseResult parsed;
    if (key) {
        VaultCipher cipher(key->View());
        parsed = ParseFileBytes(fileBytes, &cipher);
    } else {
        parsed = ParseFileBytes(fileBytes, nullptr);
    }
    if (!parsed.markerFound) {
        return LoadOutcome::InvalidKey;
    }
    const bool damaged = parsed.Damaged();
    // Loading part of a vault silently would let the next Save write the shrunken lists over the file.
    if (damaged && !m_messages.AskChoice(QStringLiteral("The vault \"%1\" may be damaged.\n%2")
                                             .arg(path, QString::fromStdString(DamageText(parsed))),
                                         kDamagedCaption, kLoadReadable, kCancel)) {
        return LoadOutcome::Cancelled;
    }
    m_lists.Fill(parsed.records, replace);
    if (damaged) {
        m_changes.MarkChanged();
    } else {
        m_changes.MarkSaved();
    }
    m_host.SetStatus(kListLoaded);
    return LoadOutcome::Loaded;
}

VaultCommands::LoadOutcome VaultCommands::Load()
{
    const auto chosen = m_dialogs.OpenFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return LoadOutcome::Cancelled;
    }
    // The records on screen stay until a vault has been read and recognised. The stamp is taken before the
    // read: a change while reading then shows as a change.
    const auto stamp = StampOf(gui::ToPath(*chosen));
    const SecureString bytes = core::ReadFileBytes(gui::ToPath(*chosen));
    const std::optional<SecureString> VaultKey = ChooseKey();
    const LoadOutcome outcome = LoadBytes(bytes.View(), *chosen, VaultKey, true);
    if (outcome == LoadOutcome::InvalidKey && !VaultKey) {
        // The key prompt was cancelled and the file is no vault saved without a key: the user gave up.
        return LoadOutcome::Cancelled;
    }
    if (outcome == LoadOutcome::InvalidKey) {
        m_host.SetStatus(kInvalidKey);
    }
    if (outcome == LoadOutcome::Loaded) {
        m_vaultStamp = stamp;
        // Reminders belong to the notes just loaded, not to the ones a failed load left on screen.
        m_host.ShowDueNotes();
    }
    return outcome;
}

VaultCommands::LoadOutcome VaultCommands::StartupLoad()
{
    const auto stamp = StampOf(gui::ToPath(m_state.StartupVaultPath));
    const SecureString bytes = core::ReadFileBytes(gui::ToPath(m_state.StartupVaultPath));
    const std::optional<SecureString> VaultKey = AskKey(kKeyPrompt);
    // At start-up the lists are empty; after a failed start a repeated start-up load appends. A damaged vault
    // refused here leaves the program running with nothing loaded, as an unreadable file does.
    const LoadOutcome outcome = LoadBytes(bytes.View(), m_state.StartupVaultPath, VaultKey, false);
    if (outcome == LoadOutcome::Loaded) {
        m_vaultStamp = stamp;
        m_host.ShowDueNotes();
    }
    return outcome;
}

bool VaultCommands::MayClose()
{
    if (!m_changes.Changed()) {
        return true;
    }
    switch (m_messages.Ask(QStringLiteral("Save changes to the vault?"), QCoreApplication::applicationName(), true)) {
    case platform::Answer::Yes:
        Save();
        return !m_changes.Changed();
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

} // namespace kvf::vault
