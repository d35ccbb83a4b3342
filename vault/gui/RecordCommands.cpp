#include "vault/gui/RecordCommands.h"

#include "vault/Cp1252.h"
#include "vault/Wipe.h"

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <string_view>

namespace kvf::vault {
namespace {

const QString kAddCaption = QStringLiteral("KVF v0.3");
const QString kEditCaption = QStringLiteral("Edit Username");
const QString kDefaultNoteDate = QStringLiteral("09/03/2015");
const QString kUrlScheme = QStringLiteral("http://");

// Lengths count characters, not UTF-16 units, as the vault's single-byte text does.
qsizetype CharacterCount(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

RecordCommands::RecordCommands(RecordLists& lists, CommandHost& host, platform::Prompter& prompter,
                               platform::Shell& shell, platform::MessageBoxes& messages)
    : m_lists(lists), m_host(host), m_prompter(prompter), m_shell(shell), m_messages(messages)
{
}

QString RecordCommands::UnstorableMessage(char32_t character)
{
    static const QString kNothingChanged = QStringLiteral(" Nothing was changed.");
    if (character == U'\r' || character == U'\n') {
        return QStringLiteral("A line break cannot be stored in a vault: every record is one line of the vault "
                              "file.") +
               kNothingChanged;
    }
    const QString shown = QString::fromUcs4(&character, 1);
    if (character == U'\u00B5') {
        return QStringLiteral("The character \"%1\" cannot be stored in a vault: it separates the fields of a "
                              "record in the vault file.")
                   .arg(shown) +
               kNothingChanged;
    }
    const QString code = QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, u'0');
    return QStringLiteral("The character \"%1\" (U+%2) cannot be stored in a vault: a vault holds only "
                          "Windows-1252 text.")
               .arg(shown, code) +
           kNothingChanged;
}

bool RecordCommands::Storable(const QStringList& fields)
{
    for (const QString& field : fields) {
        QByteArray utf8 = field.toUtf8();
        const auto bad = FindUnstorable(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
        if (bad) {
            m_messages.Show(UnstorableMessage(*bad), QStringLiteral("ERROR"), platform::MessageIcon::Error);
            return false;
        }
    }
    return true;
}

void RecordCommands::EditSelected(RecordKind kind, const QStringList& prompts)
{
    QTreeWidgetItem* row = m_lists.Selected(kind);
    if (!row) {
        return;
    }
    // A column without a prompt is left alone.
    QStringList answers;
    for (int column = 0; column < prompts.size(); ++column) {
        if (!prompts[column].isEmpty()) {
            answers << m_prompter.PromptWithDefault(kEditCaption, prompts[column], row->text(column));
        }
    }
    if (!Storable(answers)) {
        return;
    }
    for (int column = 0, answer = 0; column < prompts.size(); ++column) {
        if (!prompts[column].isEmpty()) {
            row->setText(column, answers[answer++]);
        }
    }
}

void RecordCommands::AddAccount()
{
    const QString type =
        m_prompter.PromptWithDefault(QStringLiteral("Account Type"), QStringLiteral("Enter The account Type"), {});
    const QString user =
        m_prompter.PromptWithDefault(QStringLiteral("UserName"), QStringLiteral("Enter The Username"), {});
    const QString password =
        m_prompter.PromptWithDefault(QStringLiteral("Password"), QStringLiteral("Enter The Password"), {});
    if (Storable({type, user, password})) {
        m_lists.Append(RecordKind::Account, {type, user, password});
    }
}

void RecordCommands::DeleteAccount()
{
    m_lists.RemoveSelected(RecordKind::Account);
}

void RecordCommands::EditAccount()
{
    EditSelected(
        RecordKind::Account,
        {{}, QStringLiteral("Edit the Username and Press ok"), QStringLiteral("Edit the Password and Press ok")});
}

void RecordCommands::AddBookmark()
{
    QString url = m_prompter.PromptWithDefault(kAddCaption, QStringLiteral("Enter The Url you would like to Save"), {});
    const QString category = m_prompter.PromptWithDefault(kAddCaption, QStringLiteral("Enter The URL Category"), {});
    if (CharacterCount(url) <= 1) {
        return;
    }
    if (url.left(kUrlScheme.size()).compare(kUrlScheme, Qt::CaseInsensitive) != 0) {
        url.prepend(kUrlScheme);
    }
    if (Storable({url, category})) {
        m_lists.Append(RecordKind::Bookmark, {url, category});
    }
}

void RecordCommands::RemoveBookmark()
{
    m_lists.RemoveSelected(RecordKind::Bookmark);
}

void RecordCommands::EditBookmark()
{
    EditSelected(RecordKind::Bookmark,
                 {QStringLiteral("Edit the URL and Press ok"), QStringLiteral("Edit the Category and Press ok")});
}

void RecordCommands::VisitBookmark()
{
    if (const QTreeWidgetItem* row = m_lists.Selected(RecordKind::Bookmark)) {
        m_shell.Open(row->text(kBookmarkUrl));
    }
}

void RecordCommands::AddNote()
{
    const QString note = m_prompter.PromptWithDefault(kAddCaption, QStringLiteral("Enter Your Note / Date / Memo"), {});
    const QString date = m_prompter.PromptWithDefault(
        kAddCaption, QStringLiteral("Enter the Date with the Following Format (dd/mm/yyyy)"), kDefaultNoteDate);
    if (CharacterCount(note) <= 1) {
        return;
    }
    if (Storable({note, date})) {
        m_lists.Append(RecordKind::Note, {note, date});
    }
}

void RecordCommands::RemoveNote()
{
    m_lists.RemoveSelected(RecordKind::Note);
}

void RecordCommands::EditNote()
{
    EditSelected(RecordKind::Note,
                 {QStringLiteral("Edit the Note and Press ok"), QStringLiteral("Edit the Date and Press ok")});
}

void RecordCommands::ShowDueNotes()
{
    const QString today = m_host.Today().toString(QStringLiteral("dd/MM/yyyy")).trimmed();
    const QTreeWidget* notes = m_lists.List(RecordKind::Note);
    for (int i = 0; i < notes->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = notes->topLevelItem(i);
        if (row->text(kNoteDate) == today) {
            m_host.ShowPopup(today, row->text(kNoteText));
        }
    }
}

} // namespace kvf::vault
