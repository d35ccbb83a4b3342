#include "vault/gui/VaultCommands.h"

#include "vault/Cp1252.h"
#include "vault/Wipe.h"

#include <QByteArray>
#include <QFile>

#include <optional>
#include <string>
#include <utility>

namespace kvf::vault {
namespace {

// Qt's wildcard matching is case-sensitive on Linux; a vault copied from Windows may be ".kvf".
const QString kFilter = QStringLiteral("KVF Files (*.[Kk][Vv][Ff])");
const QString kKeyCaption = QStringLiteral("KEY");
const QString kKeyPrompt = QStringLiteral("Enter KEY");
const QString kListSaved = QStringLiteral("List Saved");
const QString kListLoaded = QStringLiteral("List Loaded");
const QString kInvalidKey = QStringLiteral("Invalid Key");

QString Hex(char32_t c)
{
    return QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The key text as the Windows-1252 bytes the key is derived from, zeroed when it goes out of scope.
class KeyBytes
{
public:
    explicit KeyBytes(const QString& text)
    {
        QByteArray utf8 = text.toUtf8();
        char32_t bad = 0;
        auto converted = Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), &bad);
        WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
        if (!converted) {
            throw VaultError(QStringLiteral("The key holds the character \"%1\" (U+%2), which a vault key cannot "
                                            "hold. Choose a key of Windows-1252 characters.")
                                 .arg(QString::fromUcs4(&bad, 1), Hex(bad))
                                 .toStdString());
        }
        m_bytes = std::move(*converted);
        WipeString(*converted);
    }
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;
    ~KeyBytes() { WipeString(m_bytes); }

    std::string_view View() const { return m_bytes; }

private:
    std::string m_bytes;
};

std::filesystem::path ToPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Wipes the records it guards when the command ends, however it ends: the fields hold passwords.
class RecordsWiper
{
public:
    explicit RecordsWiper(Records& records) : m_records(records) {}
    ~RecordsWiper() { WipeRecords(m_records); }
    RecordsWiper(const RecordsWiper&) = delete;
    RecordsWiper& operator=(const RecordsWiper&) = delete;

private:
    Records& m_records;
};

} // namespace

VaultCommands::VaultCommands(RecordLists& lists, SharedState& state, CommandHost& host, platform::Prompter& prompter,
                             platform::FileDialogs& dialogs)
    : m_lists(lists), m_state(state), m_host(host), m_prompter(prompter), m_dialogs(dialogs)
{
}

VaultCommands::~VaultCommands()
{
    WipeLines(m_memo2);
}

std::optional<QString> VaultCommands::AskKey()
{
    m_state.VaultKey.clear();
    if (!m_prompter.PromptForText(kKeyCaption, kKeyPrompt, m_state.VaultKey, true)) {
        return std::nullopt;
    }
    return m_state.VaultKey;
}

std::optional<QString> VaultCommands::ChooseKey()
{
    if (m_state.KeyboardKeyMode) {
        m_state.VaultKey = m_host.KeyboardEntryText();
        return m_state.VaultKey;
    }
    return AskKey();
}

void VaultCommands::Save()
{
    const auto chosen = m_dialogs.SaveFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    Records records = m_lists.ToRecords();
    const RecordsWiper wipeRecords(records);

    const std::optional<QString> key = ChooseKey();
    if (!key) {
        return; // a cancelled key must not write the passwords in plain text
    }
    const KeyBytes keyBytes(*key);

    SaveVault(WithVaultExtension(ToPath(*chosen)), records, keyBytes.View(), &m_memo2);
    m_host.SetStatus(kListSaved);
}

bool VaultCommands::Show(Lines lines, const std::optional<QString>& key, bool replace)
{
    if (key) {
        const KeyBytes keyBytes(*key);
        DecryptLines(lines, keyBytes.View());
    }
    WipeLines(m_memo2);
    m_memo2 = std::move(lines);
    ParseResult parsed = ParseLines(m_memo2);
    const RecordsWiper wipeRecords(parsed.records);
    if (!parsed.markerFound) {
        return false;
    }
    m_lists.Fill(parsed.records, replace);
    m_host.SetStatus(kListLoaded);
    return true;
}

VaultCommands::LoadOutcome VaultCommands::Load()
{
    const auto chosen = m_dialogs.OpenFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return LoadOutcome::Cancelled;
    }
    // The records on screen stay until a vault has been read and recognised.
    Lines lines = ReadLines(ToPath(*chosen));
    const std::optional<QString> key = ChooseKey();
    LoadOutcome outcome = LoadOutcome::Loaded;
    if (!Show(std::move(lines), key, true)) {
        m_host.SetStatus(kInvalidKey);
        outcome = LoadOutcome::InvalidKey;
    }
    m_host.ShowDueNotes();
    return outcome;
}

VaultCommands::LoadOutcome VaultCommands::StartupLoad()
{
    Lines lines = ReadLines(ToPath(m_state.StartupVaultPath));
    const std::optional<QString> key = AskKey();
    // At start-up the lists are empty; after a failed start a repeated start-up load appends.
    if (!Show(std::move(lines), key, false)) {
        return LoadOutcome::InvalidKey;
    }
    m_host.ShowDueNotes();
    return LoadOutcome::Loaded;
}

} // namespace kvf::vault
