#include "vault/gui/RecordCommands.h"

#include "vault/Cp1252.h"

#include <QRegularExpression>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <optional>
#include <utility>

namespace kvf::vault {
namespace {

const QString kAddCaption = QStringLiteral("KVF v0.3");
const QString kEditCaption = QStringLiteral("Edit Username");
const QString kDefaultNoteDate = QStringLiteral("09/03/2015");
const QString kUrlScheme = QStringLiteral("http://");

// The first selected row in list order, or none.
QTreeWidgetItem* SelectedRow(QTreeWidget* list)
{
    QTreeWidgetItem* first = nullptr;
    int firstIndex = -1;
    for (QTreeWidgetItem* item : list->selectedItems()) {
        const int index = list->indexOfTopLevelItem(item);
        if (index >= 0 && (firstIndex < 0 || index < firstIndex)) {
            first = item;
            firstIndex = index;
        }
    }
    return first;
}

void AppendRow(QTreeWidget* list, const QStringList& columns)
{
    list->addTopLevelItem(new QTreeWidgetItem(columns));
}

void RemoveSelected(QTreeWidget* list)
{
    if (QTreeWidgetItem* row = SelectedRow(list)) {
        delete row;
    }
}

// An Add question: the typed text, or nullopt when the user cancelled (which ends the Add).
std::optional<QString> AskForAdd(platform::Prompter& prompter, const QString& caption, const QString& prompt,
                                 const QString& initial = {})
{
    QString value = initial;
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

// Lengths count characters, not UTF-16 units, as the vault's single-byte text does.
qsizetype CharacterCount(const QString& text)
{
    return text.toUcs4().size();
}

} // namespace

RecordCommands::RecordCommands(Context context) : m_ctx(std::move(context)) {}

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
        if (const auto bad = FindUnstorable(field.toStdString())) {
            m_ctx.messages->Show(UnstorableMessage(*bad), QStringLiteral("ERROR"), platform::MessageIcon::Error);
            return false;
        }
    }
    return true;
}

void RecordCommands::AddAccount()
{
    const auto type =
        AskForAdd(*m_ctx.prompter, QStringLiteral("Account Type"), QStringLiteral("Enter The account Type"));
    if (!type) {
        return;
    }
    const auto user = AskForAdd(*m_ctx.prompter, QStringLiteral("UserName"), QStringLiteral("Enter The Username"));
    if (!user) {
        return;
    }
    const auto password = AskForAdd(*m_ctx.prompter, QStringLiteral("Password"), QStringLiteral("Enter The Password"));
    if (!password) {
        return;
    }
    if (Storable({*type, *user, *password})) {
        AppendRow(m_ctx.accounts, {*type, *user, *password});
    }
}

void RecordCommands::DeleteAccount()
{
    RemoveSelected(m_ctx.accounts);
}

void RecordCommands::EditAccount()
{
    QTreeWidgetItem* row = SelectedRow(m_ctx.accounts);
    if (!row) {
        return;
    }
    const QString user =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the Username and Press ok"), row->text(1));
    const QString password =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the Password and Press ok"), row->text(2));
    if (Storable({user, password})) {
        row->setText(1, user);
        row->setText(2, password);
    }
}

void RecordCommands::AddBookmark()
{
    auto url = AskForAdd(*m_ctx.prompter, kAddCaption, QStringLiteral("Enter The Url you would like to Save"));
    if (!url) {
        return;
    }
    const auto category = AskForAdd(*m_ctx.prompter, kAddCaption, QStringLiteral("Enter The URL Category"));
    if (!category || CharacterCount(*url) <= 1) {
        return;
    }
    if (!HasScheme(*url)) {
        url->prepend(kUrlScheme);
    }
    if (Storable({*url, *category})) {
        AppendRow(m_ctx.bookmarks, {*url, *category});
    }
}

void RecordCommands::RemoveBookmark()
{
    RemoveSelected(m_ctx.bookmarks);
}

void RecordCommands::EditBookmark()
{
    QTreeWidgetItem* row = SelectedRow(m_ctx.bookmarks);
    if (!row) {
        return;
    }
    const QString url =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the URL and Press ok"), row->text(0));
    const QString category =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the Category and Press ok"), row->text(1));
    if (Storable({url, category})) {
        row->setText(0, url);
        row->setText(1, category);
    }
}

void RecordCommands::VisitBookmark()
{
    if (QTreeWidgetItem* row = SelectedRow(m_ctx.bookmarks)) {
        platform::OpenOrTell(*m_ctx.shell, *m_ctx.messages, row->text(0));
    }
}

void RecordCommands::AddNote()
{
    const auto note = AskForAdd(*m_ctx.prompter, kAddCaption, QStringLiteral("Enter Your Note / Date / Memo"));
    if (!note) {
        return;
    }
    const auto date =
        AskForAdd(*m_ctx.prompter, kAddCaption, QStringLiteral("Enter the Date with the Following Format (dd/mm/yyyy)"),
                  kDefaultNoteDate);
    if (!date || CharacterCount(*note) <= 1) {
        return;
    }
    if (Storable({*note, *date})) {
        AppendRow(m_ctx.notes, {*note, *date});
    }
}

void RecordCommands::RemoveNote()
{
    RemoveSelected(m_ctx.notes);
}

void RecordCommands::EditNote()
{
    QTreeWidgetItem* row = SelectedRow(m_ctx.notes);
    if (!row) {
        return;
    }
    const QString note =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the Note and Press ok"), row->text(0));
    const QString date =
        m_ctx.prompter->PromptWithDefault(kEditCaption, QStringLiteral("Edit the Date and Press ok"), row->text(1));
    if (Storable({note, date})) {
        row->setText(0, note);
        row->setText(1, date);
    }
}

void RecordCommands::ShowDueNotes()
{
    const QString today = m_ctx.today().toString(QStringLiteral("dd/MM/yyyy")).trimmed();
    for (int i = 0; i < m_ctx.notes->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_ctx.notes->topLevelItem(i);
        if (row->text(1) == today) {
            m_ctx.showPopup(today, row->text(0));
        }
    }
}

} // namespace kvf::vault
