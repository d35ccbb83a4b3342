/*
 * Carries out the Add, Edit, Remove, Visit and Clear commands of the account, bookmark and note
 * lists, and the due-note reminder. Each command asks its questions through the Prompter, then
 * checks every answer with Storable before it touches a row in RecordLists. A refused field shows
 * one error through MessageBoxes and changes nothing, so a list never holds a row that Save would
 * refuse. Notes keep their date as dd/mm/yyyy text, because ShowDueNotes compares dates as text.
 */
#include "vault/gui/RecordCommands.h"

#include "vault/FieldRule.h"
#include "gui/SecureUtf8.h"

#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <optional>

namespace kvf::vault {
namespace {

const QString kAddCaption = QStringLiteral("KVF v0.3");
const QString kEditCaption = QStringLiteral("Edit Username");
const QString kDefaultNoteDate = QStringLiteral("09/03/2015");
const QString kUrlScheme = QStringLiteral("http://");

// An Add question: the typed text, or nullopt when the user cancelled (which ends the Add).
std::optional<QString> AskForAdd(platform::Prompter& prompter, const QString& caption, const QString& prompt,
                                 const QString& initial = {})
{
    QString value = initial;
    // A false return means the user cancelled. The caller then drops the whole Add.
    if (!prompter.PromptForText(caption, prompt, value, false)) {
        return std::nullopt;
    }
    return value;
}

// "https://", "ftp://", "svn+ssh://" ...: the URL already names how to open it.
bool HasScheme(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z0-9+.\\-]+://"));
    return scheme.match(url).hasMatch();
}

// A note's date as the reminders compare it (dd/mm/yyyy): typed so, or as yyyy-mm-dd; nullopt for anything
// else, including days that do not exist (31/02/2026).
std::optional<QString> NoteDate(const QString& typed)
{
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QString text = typed.trimmed();
    QDate date;
    if (const auto m = dayFirst.match(text); m.hasMatch()) {
        // QDate takes year, month, day and is invalid for a day that does not exist. When neither
        // pattern matches, date stays a default QDate, which is also invalid.
        date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    } else if (const auto m2 = yearFirst.match(text); m2.hasMatch()) {
        date = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    }
    if (!date.isValid()) {
        return std::nullopt;
    }
    // Both accepted forms come out as dd/mm/yyyy: "2026-12-24" gives "24/12/2026".
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Lengths count characters, not UTF-16 units, as the vault's single-byte text does.
qsizetype CharacterCount(const QString& text)
{
    // A character outside the BMP is two UTF-16 units but counts as 1 here.
    return text.toUcs4().size();
}

} // namespace

std::optional<QString> RecordCommands::AskNoteDate(const QString& caption, const QString& prompt,
                                                   const QString& initial, const QString& keep)
{
    QString value = initial;
    // Asks until a valid date, the kept value or a cancel. PromptForText writes the typed text
    // back into value, so the next round shows it again.
    for (;;) {
        if (!m_prompter.PromptForText(caption, prompt, value, false)) {
            return std::nullopt;
        }
        // An Edit that leaves an older date as it was keeps it, whatever its form.
        if (!keep.isNull() && value == keep) {
            return value;
        }
        if (auto date = NoteDate(value)) {
            return date;
        }
        m_messages.Show(QStringLiteral("\"%1\" is not a date. Type it as dd/mm/yyyy, e.g. 24/12/2026 "
                                       "(or as yyyy-mm-dd).")
                            .arg(value),
                        QStringLiteral("Invalid Date"), platform::MessageIcon::Error);
        // Asked again with what was typed, to be put right.
    }
}

RecordCommands::RecordCommands(RecordLists& lists, gui::CommandHost& host, platform::Prompter& prompter,
                               platform::Shell& shell, platform::MessageBoxes& messages)
    : m_lists(lists), m_host(host), m_prompter(prompter), m_shell(shell), m_messages(messages)
{
}

QString RecordCommands::UnstorableMessage(char32_t character)
{
    return QString::fromStdString(UnstorableText(character)) + QStringLiteral(" Nothing was changed.");
}

bool RecordCommands::Storable(const QStringList& fields)
{
    // Stops at the first refused field, so at most one error is shown for the whole command.
    for (const QString& field : fields) {
        if (const auto bad = FindUnstorable(gui::SecureUtf8(field).View())) {
            m_messages.Show(UnstorableMessage(*bad), QStringLiteral("ERROR"), platform::MessageIcon::Error);
            return false;
        }
    }
    return true;
}

void RecordCommands::EditSelected(Section section, const QStringList& prompts)
{
    QTreeWidgetItem* row = m_lists.Selected(section);
    if (!row) {
        return;
    }
    // A column without a prompt is left alone.
    QStringList answers;
    // Answers are packed with no gaps for skipped columns. The second loop maps them back in
    // order. For accounts {none, user, password}: answers[0] goes to column 1 and answers[1] to
    // column 2.
    for (int column = 0; column < prompts.size(); ++column) {
        if (!prompts[column].isEmpty()) {
            answers << m_prompter.PromptWithDefault(kEditCaption, prompts[column], row->text(column));
        }
    }
    // All answers are checked before any column is set, so an edit is applied whole or not at all.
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
    // Each of the three questions can cancel, and a cancel at any step adds nothing.
    const auto type = AskForAdd(m_prompter, QStringLiteral("Account Type"), QStringLiteral("Enter The account Type"));
    if (!type) {
        return;
    }
    const auto user = AskForAdd(m_prompter, QStringLiteral("UserName"), QStringLiteral("Enter The Username"));
    if (!user) {
        return;
    }
    QString password;
    if (!m_prompter.PromptForNewPassword(QStringLiteral("Password"), QStringLiteral("Enter The Password"), password)) {
        return;
    }
    if (Storable({*type, *user, password})) {
        m_lists.Append(Section::Accounts, {*type, *user, password});
    }
}

void RecordCommands::DeleteAccount()
{
    m_lists.RemoveSelected(Section::Accounts);
}

void RecordCommands::EditAccount()
{
    EditSelected(
        Section::Accounts,
        {{}, QStringLiteral("Edit the Username and Press ok"), QStringLiteral("Edit the Password and Press ok")});
}

void RecordCommands::ClearAccounts()
{
    QTreeWidget* accounts = m_lists.List(Section::Accounts);
    // An empty list returns at once, without asking.
    const int count = accounts->topLevelItemCount();
    if (count == 0) {
        return;
    }
    const QString text = QStringLiteral("Remove all %1 accounts from the list?").arg(count);
    // Cancel is the default: a stray Enter removes nothing.
    if (m_messages.AskChoice(text, QStringLiteral("Clear list"), QStringLiteral("&Remove"), QStringLiteral("Cancel"))) {
        // clear() empties the list through a model reset, which RecordChanges counts as a change
        // because rows were present.
        accounts->clear();
    }
}

void RecordCommands::AddBookmark()
{
    auto url = AskForAdd(m_prompter, kAddCaption, QStringLiteral("Enter The Url you would like to Save"));
    if (!url) {
        return;
    }
    const auto category = AskForAdd(m_prompter, kAddCaption, QStringLiteral("Enter The URL Category"));
    // The length check runs before the scheme is added, so an empty or one-character URL is
    // dropped without a message.
    if (!category || CharacterCount(*url) <= 1) {
        return;
    }
    if (!HasScheme(*url)) {
        url->prepend(kUrlScheme);
    }
    if (Storable({*url, *category})) {
        m_lists.Append(Section::Bookmarks, {*url, *category});
    }
}

void RecordCommands::RemoveBookmark()
{
    m_lists.RemoveSelected(Section::Bookmarks);
}

void RecordCommands::EditBookmark()
{
    EditSelected(Section::Bookmarks,
                 {QStringLiteral("Edit the URL and Press ok"), QStringLiteral("Edit the Category and Press ok")});
}

void RecordCommands::VisitBookmark()
{
    if (const QTreeWidgetItem* row = m_lists.Selected(Section::Bookmarks)) {
        // Opens the URL column's text as it stands. OpenOrTell is handed the message boxes so it
        // can tell the user when opening fails.
        platform::OpenOrTell(m_shell, m_messages, row->text(kBookmarkUrl));
    }
}

void RecordCommands::AddNote()
{
    const auto note = AskForAdd(m_prompter, kAddCaption, QStringLiteral("Enter Your Note / Date / Memo"));
    if (!note) {
        return;
    }
    // The default date is offered as the answer to keep or edit.
    const auto date = AskNoteDate(kAddCaption, QStringLiteral("Enter the Date with the Following Format (dd/mm/yyyy)"),
                                  kDefaultNoteDate, QString());
    // The date is asked even when the note will then be dropped for having one character or none.
    if (!date || CharacterCount(*note) <= 1) {
        return;
    }
    if (Storable({*note, *date})) {
        m_lists.Append(Section::Notes, {*note, *date});
    }
}

void RecordCommands::RemoveNote()
{
    m_lists.RemoveSelected(Section::Notes);
}

void RecordCommands::EditNote()
{
    QTreeWidgetItem* row = m_lists.Selected(Section::Notes);
    if (!row) {
        return;
    }
    const QString note =
        m_prompter.PromptWithDefault(kEditCaption, QStringLiteral("Edit the Note and Press ok"), row->text(kNoteText));
    const QString current = row->text(kNoteDate);
    // The current text is passed as keep, so an older date in any form survives an unchanged Edit.
    // A cancelled date prompt also keeps it, through value_or.
    const QString date =
        AskNoteDate(kEditCaption, QStringLiteral("Edit the Date and Press ok"), current, current).value_or(current);
    if (Storable({note, date})) {
        row->setText(kNoteText, note);
        row->setText(kNoteDate, date);
    }
}

void RecordCommands::ShowDueNotes()
{
    const QString today = m_host.Today().toString(QStringLiteral("dd/MM/yyyy")).trimmed();
    const QTreeWidget* notes = m_lists.List(Section::Notes);
    for (int i = 0; i < notes->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = notes->topLevelItem(i);
        // The dates are compared as exact text, so only dates stored as dd/mm/yyyy can match. Each
        // matching note gets its own popup.
        if (row->text(kNoteDate) == today) {
            m_host.ShowPopup(today, row->text(kNoteText));
        }
    }
}

} // namespace kvf::vault
