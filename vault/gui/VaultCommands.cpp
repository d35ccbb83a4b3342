#include "vault/gui/VaultCommands.h"

#include "vault/Cp1252.h"
#include "vault/Wipe.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kvf::vault {
namespace {

// Qt's wildcard matching is case-sensitive on Linux; a vault copied from Windows may be ".kvf".
const QString kFilter = QStringLiteral("KVF Files (*.[Kk][Vv][Ff])");
const QString kKeyCaption = QStringLiteral("KEY");
const QString kKeyPrompt = QStringLiteral("Enter KEY");
const QString kConfirmPrompt = QStringLiteral("Confirm The Key");
const QString kListSaved = QStringLiteral("List Saved");
const QString kListLoaded = QStringLiteral("List Loaded");
const QString kInvalidKey = QStringLiteral("Invalid Key");
const QString kReplaceCaption = QStringLiteral("Confirm Save As");

QString Hex(char32_t c)
{
    return QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The key text as Windows-1252 bytes, the form Windows hashed it in, zeroed when it goes out of scope.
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
    const QByteArray utf8 = text.toUtf8();
    char32_t bad = 0;
    auto converted = Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), &bad);
    if (converted) {
        const auto lineBreak = converted->find_first_of("\r\n");
        if (lineBreak == std::string::npos) {
            return std::move(*converted);
        }
        bad = static_cast<unsigned char>((*converted)[lineBreak]);
    }
    const QString shown = bad < 0x20 ? QStringLiteral("line break") : QString::fromUcs4(&bad, 1);
    throw VaultError(QStringLiteral("%1 %2, %3: the character \"%4\" (U+%5) cannot be stored in a vault file. "
                                    "Nothing was saved.")
                         .arg(QString::fromLatin1(list))
                         .arg(row + 1)
                         .arg(QString::fromLatin1(column))
                         .arg(shown, Hex(bad))
                         .toStdString());
}

Records RecordsFromLists(const VaultCommands::Context& ctx)
{
    Records records;
    const int accounts = ctx.accounts->topLevelItemCount();
    records.accounts.reserve(static_cast<std::size_t>(accounts));
    for (int i = 0; i < accounts; ++i) {
        const QTreeWidgetItem* item = ctx.accounts->topLevelItem(i);
        records.accounts.push_back({FieldToCp1252(item->text(0), "Account", i, "type"),
                                    FieldToCp1252(item->text(1), "Account", i, "user name"),
                                    FieldToCp1252(item->text(2), "Account", i, "password")});
    }
    const int bookmarks = ctx.bookmarks->topLevelItemCount();
    records.bookmarks.reserve(static_cast<std::size_t>(bookmarks));
    for (int i = 0; i < bookmarks; ++i) {
        const QTreeWidgetItem* item = ctx.bookmarks->topLevelItem(i);
        records.bookmarks.push_back({FieldToCp1252(item->text(0), "Bookmark", i, "URL"),
                                     FieldToCp1252(item->text(1), "Bookmark", i, "category")});
    }
    const int notes = ctx.notes->topLevelItemCount();
    records.notes.reserve(static_cast<std::size_t>(notes));
    for (int i = 0; i < notes; ++i) {
        const QTreeWidgetItem* item = ctx.notes->topLevelItem(i);
        records.notes.push_back(
            {FieldToCp1252(item->text(0), "Note", i, "text"), FieldToCp1252(item->text(1), "Note", i, "date")});
    }
    return records;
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

void FillList(QTreeWidget* list, QList<QTreeWidgetItem*> items, bool replace)
{
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    if (replace) {
        list->clear();
    }
    list->addTopLevelItems(items); // takes ownership
    list->setUpdatesEnabled(updates);
}

void FillLists(const VaultCommands::Context& ctx, const Records& records, bool replace)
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
    FillList(ctx.accounts, std::move(accounts), replace);
    FillList(ctx.bookmarks, std::move(bookmarks), replace);
    FillList(ctx.notes, std::move(notes), replace);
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

VaultCommands::VaultCommands(Context context)
    : m_ctx(std::move(context)), m_changes{m_ctx.accounts, m_ctx.bookmarks, m_ctx.notes}
{
}

VaultCommands::~VaultCommands()
{
    WipeLines(m_memo2);
}

std::optional<QString> VaultCommands::AskKey(QString& vaultKey)
{
    vaultKey.clear();
    if (!m_ctx.prompter->PromptForText(kKeyCaption, kKeyPrompt, vaultKey, true)) {
        return std::nullopt;
    }
    return vaultKey;
}

bool VaultCommands::KeyConfirmed(const QString& key)
{
    QString again;
    const bool answered = m_ctx.prompter->PromptForText(kKeyCaption, kConfirmPrompt, again, true);
    const bool same = answered && again == key;
    again.fill(QChar());
    again.clear();
    if (answered && !same) {
        m_ctx.messages->Show(QStringLiteral("The two keys differ. Nothing was saved."), kKeyCaption,
                             platform::MessageIcon::Error);
    }
    return same;
}

void VaultCommands::Save(bool keyboardKeyMode, QString& vaultKey)
{
    const auto chosen = m_ctx.dialogs->SaveFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    Records records = RecordsFromLists(m_ctx);
    const RecordsWiper wipeRecords(records);

    // Asked here rather than by the dialog: the dialog sees the name before ".KVF" is added.
    const auto target = WithVaultExtension(ToPath(*chosen));
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, error)) &&
        m_ctx.messages->Ask(QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                .arg(QFile::decodeName(QByteArray::fromStdString(target.native()))),
                            kReplaceCaption, false) != platform::Answer::Yes) {
        return;
    }

    std::optional<QString> key;
    if (keyboardKeyMode) {
        vaultKey = m_ctx.keyboardKey();
        key = vaultKey;
    } else {
        key = AskKey(vaultKey);
        if (!key) {
            return; // a cancelled key must not write the passwords in plain text
        }
    }
    const KeyBytes keyBytes(*key);
    // A mistyped key would lock every record away, so a typed key is typed twice.
    if (!keyboardKeyMode && !KeyConfirmed(*key)) {
        return;
    }

    SaveVault(target, records, keyBytes.View(), &m_memo2);
    m_changes.MarkSaved();
    m_ctx.setStatus(kListSaved);
}

VaultCommands::LoadOutcome VaultCommands::Load(bool keyboardKeyMode, QString& vaultKey)
{
    const auto chosen = m_ctx.dialogs->OpenFile(kFilter);
    if (!chosen || chosen->isEmpty()) {
        return LoadOutcome::Cancelled;
    }
    const auto path = ToPath(*chosen);

    // The records on screen stay until a vault has been read and recognised.
    Lines memo = ReadLines(path);
    std::optional<QString> key;
    if (keyboardKeyMode) {
        vaultKey = m_ctx.keyboardKey();
        key = vaultKey;
    } else {
        key = AskKey(vaultKey);
    }
    if (key) {
        const KeyBytes keyBytes(*key);
        DecryptLines(memo, keyBytes.View());
    }
    WipeLines(m_memo2);
    m_memo2 = std::move(memo);
    ParseResult parsed = ParseLines(m_memo2);
    const RecordsWiper wipeRecords(parsed.records);

    if (!key && !parsed.markerFound) {
        // The key prompt was cancelled and the file is no vault saved without a key: the user gave up.
        return LoadOutcome::Cancelled;
    }
    LoadOutcome outcome = LoadOutcome::InvalidKey;
    if (parsed.markerFound) {
        FillLists(m_ctx, parsed.records, true);
        m_changes.MarkSaved();
        m_ctx.setStatus(kListLoaded);
        // Reminders belong to the notes just loaded, not to the ones a failed load left on screen.
        m_ctx.showDueNotes();
        outcome = LoadOutcome::Loaded;
    } else {
        m_ctx.setStatus(kInvalidKey);
    }
    return outcome;
}

VaultCommands::LoadOutcome VaultCommands::StartupLoad(const QString& path, QString& vaultKey)
{
    Lines memo = ReadLines(ToPath(path));
    if (const auto key = AskKey(vaultKey)) {
        const KeyBytes keyBytes(*key);
        DecryptLines(memo, keyBytes.View());
    }
    WipeLines(m_memo2);
    m_memo2 = std::move(memo);
    ParseResult parsed = ParseLines(m_memo2);
    const RecordsWiper wipeRecords(parsed.records);
    if (!parsed.markerFound) {
        return LoadOutcome::InvalidKey;
    }
    // At start-up the lists are empty; after a failed start a repeated start-up load appends.
    FillLists(m_ctx, parsed.records, false);
    m_changes.MarkSaved();
    m_ctx.setStatus(kListLoaded);
    m_ctx.showDueNotes();
    return LoadOutcome::Loaded;
}

bool VaultCommands::MayClose(bool keyboardKeyMode, QString& vaultKey)
{
    if (!m_changes.Changed()) {
        return true;
    }
    switch (
        m_ctx.messages->Ask(QStringLiteral("Save changes to the vault?"), QCoreApplication::applicationName(), true)) {
    case platform::Answer::Yes:
        Save(keyboardKeyMode, vaultKey);
        return !m_changes.Changed();
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

} // namespace kvf::vault
