#include "vault/gui/RecordCommands.h"

#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/FakeShell.h"
#include "platform/fake/ScriptedPrompter.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvf::vault::RecordCommands;
using Command = void (RecordCommands::*)();
using Answers = std::vector<std::optional<QString>>;
using Row = QStringList;

struct Prompt
{
    QString caption, prompt, initial;
};

// The three record lists with scripted prompts and recording services.
class RecordCommandsTest : public ::testing::Test, public kvf::gui::CommandHost
{
protected:
    RecordCommandsTest()
    {
        m_accounts.setColumnCount(3);
        m_bookmarks.setColumnCount(2);
        m_notes.setColumnCount(2);
    }

    RecordCommands Commands() { return RecordCommands(m_lists, *this, m_prompter, m_shell, m_messages); }

    void SetStatus(const QString&) override {}
    void ShowPopup(const QString& title, const QString& text) override { m_popups.emplace_back(title, text); }
    void ShowDueNotes() override {}
    QString KeyboardEntryText() const override { return {}; }
    QDate Today() const override { return m_today; }

    void Script(const Answers& answers)
    {
        for (const auto& answer : answers) {
            answer ? m_prompter.Answer(*answer) : m_prompter.Cancel();
        }
    }

    static void Fill(QTreeWidget& list, const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            list.addTopLevelItem(new QTreeWidgetItem(row));
        }
    }

    static std::vector<Row> Rows(const QTreeWidget& list)
    {
        std::vector<Row> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            Row row;
            for (int c = 0; c < list.columnCount(); ++c) {
                row << list.topLevelItem(i)->text(c);
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<Prompt> Asked() const
    {
        std::vector<Prompt> asked;
        for (const auto& a : m_prompter.asked) {
            EXPECT_FALSE(a.masked) << "record prompts show what is typed";
            asked.push_back({a.caption, a.prompt, a.initial});
        }
        return asked;
    }

    QTreeWidget m_accounts, m_bookmarks, m_notes;
    kvf::vault::RecordLists m_lists{&m_accounts, &m_bookmarks, &m_notes};
    kvf::platform::fake::ScriptedPrompter m_prompter;
    kvf::platform::fake::FakeShell m_shell;
    kvf::platform::fake::FakeMessageBoxes m_messages;
    std::vector<std::pair<QString, QString>> m_popups;
    QDate m_today{2015, 3, 9};
};

void ExpectPrompts(const std::vector<Prompt>& asked, const std::vector<Prompt>& expected)
{
    ASSERT_EQ(asked.size(), expected.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].caption, expected[i].caption) << "prompt " << i;
        EXPECT_EQ(asked[i].prompt, expected[i].prompt) << "prompt " << i;
        EXPECT_EQ(asked[i].initial, expected[i].initial) << "prompt " << i;
    }
}

// Add commands: the prompts are asked in order; a Cancel ends the Add at once and adds nothing; then the
// rules decide.
struct AddCase
{
    const char* name;
    Command command;
    Answers answers;
    std::vector<Prompt> prompts;
    std::optional<Row> added; // nullopt: nothing appended
    bool refused = false;     // an answer the vault cannot store
};

void PrintTo(const AddCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddTest : public RecordCommandsTest, public ::testing::WithParamInterface<AddCase>
{
};

const std::vector<Prompt> kAccountPrompts = {{"Account Type", "Enter The account Type", ""},
                                             {"UserName", "Enter The Username", ""},
                                             {"Password", "Enter The Password", ""}};
const std::vector<Prompt> kBookmarkPrompts = {{"KVF v0.3", "Enter The Url you would like to Save", ""},
                                              {"KVF v0.3", "Enter The URL Category", ""}};
const std::vector<Prompt> kNotePrompts = {
    {"KVF v0.3", "Enter Your Note / Date / Memo", ""},
    {"KVF v0.3", "Enter the Date with the Following Format (dd/mm/yyyy)", "09/03/2015"}};

TEST_P(AddTest, AppendsWhatTheRulesAllow)
{
    const AddCase& c = GetParam();
    Fill(m_accounts, {{"Old", "o", "p"}});
    Fill(m_bookmarks, {{"http://old.example", "Old"}});
    Fill(m_notes, {{"old", "01/01/2000"}});
    Script(c.answers);
    auto commands = Commands();
    (commands.*c.command)();

    ExpectPrompts(Asked(), c.prompts);
    for (std::size_t i = 0; i < m_prompter.asked.size(); ++i) {
        // Only the password of a new account is asked without a length limit.
        EXPECT_EQ(m_prompter.asked[i].newPassword, c.command == &RecordCommands::AddAccount && i == 2) << i;
    }
    QTreeWidget& list = c.command == &RecordCommands::AddAccount    ? m_accounts
                        : c.command == &RecordCommands::AddBookmark ? m_bookmarks
                                                                    : m_notes;
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), c.added ? 2u : 1u);
    if (c.added) {
        EXPECT_EQ(rows[1], *c.added);
    }
    EXPECT_EQ(m_messages.shown.size(), c.refused ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AddTest,
    ::testing::Values(
        AddCase{"account_typed",
                &RecordCommands::AddAccount,
                {"Web", "anna", "s3cr€t"},
                kAccountPrompts,
                Row{"Web", "anna", "s3cr€t"}},
        AddCase{
            "account_cancelled_first", &RecordCommands::AddAccount, {std::nullopt}, {kAccountPrompts[0]}, std::nullopt},
        AddCase{"account_cancelled_second",
                &RecordCommands::AddAccount,
                {"Web", std::nullopt},
                {kAccountPrompts[0], kAccountPrompts[1]},
                std::nullopt},
        AddCase{"account_cancelled_last",
                &RecordCommands::AddAccount,
                {"Web", "anna", std::nullopt},
                kAccountPrompts,
                std::nullopt},
        AddCase{"account_all_empty", &RecordCommands::AddAccount, {"", "", ""}, kAccountPrompts, Row{"", "", ""}},
        AddCase{"account_long_password_kept",
                &RecordCommands::AddAccount,
                {"Web", "anna", QString(300, u'p') + "€"},
                kAccountPrompts,
                Row{"Web", "anna", QString(300, u'p') + "€"}},
        AddCase{"account_separator_refused",
                &RecordCommands::AddAccount,
                {"Web", "anna", "5µ"},
                kAccountPrompts,
                std::nullopt,
                true},
        AddCase{"account_line_break_refused",
                &RecordCommands::AddAccount,
                {"Web", "an\nna", "pw"},
                kAccountPrompts,
                std::nullopt,
                true},
        AddCase{"account_outside_code_page_refused",
                &RecordCommands::AddAccount,
                {"Wеb", "anna", "pw"},
                kAccountPrompts,
                std::nullopt,
                true}, // Cyrillic "е"
        AddCase{"bookmark_gets_scheme",
                &RecordCommands::AddBookmark,
                {"example", "News"},
                kBookmarkPrompts,
                Row{"http://example", "News"}},
        AddCase{"bookmark_upper_case_scheme_kept",
                &RecordCommands::AddBookmark,
                {"HTTP://Example.org", "News"},
                kBookmarkPrompts,
                Row{"HTTP://Example.org", "News"}},
        // A scheme of its own (letters, digits, "+", "-", "." before "://") is kept as typed.
        AddCase{"bookmark_https_kept",
                &RecordCommands::AddBookmark,
                {"https://a.example", ""},
                kBookmarkPrompts,
                Row{"https://a.example", ""}},
        AddCase{"bookmark_other_schemes_kept",
                &RecordCommands::AddBookmark,
                {"svn+ssh.v-2://host/repo", ""},
                kBookmarkPrompts,
                Row{"svn+ssh.v-2://host/repo", ""}},
        AddCase{"bookmark_colon_without_slashes_gets_scheme",
                &RecordCommands::AddBookmark,
                {"mailto:anna@example.org", ""},
                kBookmarkPrompts,
                Row{"http://mailto:anna@example.org", ""}},
        AddCase{"bookmark_scheme_later_in_text_gets_scheme",
                &RecordCommands::AddBookmark,
                {"see https://a.example", ""},
                kBookmarkPrompts,
                Row{"http://see https://a.example", ""}},
        AddCase{"bookmark_two_characters",
                &RecordCommands::AddBookmark,
                {"ab", ""},
                kBookmarkPrompts,
                Row{"http://ab", ""}},
        AddCase{"bookmark_category_cancelled",
                &RecordCommands::AddBookmark,
                {"ab", std::nullopt},
                kBookmarkPrompts,
                std::nullopt},
        AddCase{"bookmark_one_character_ignored",
                &RecordCommands::AddBookmark,
                {"x", "News"},
                kBookmarkPrompts,
                std::nullopt},
        AddCase{"bookmark_cancelled_ignored",
                &RecordCommands::AddBookmark,
                {std::nullopt},
                {kBookmarkPrompts[0]},
                std::nullopt},
        AddCase{"bookmark_category_refused",
                &RecordCommands::AddBookmark,
                {"a.example", "Ne\rws"},
                kBookmarkPrompts,
                std::nullopt,
                true},
        AddCase{"note_typed",
                &RecordCommands::AddNote,
                {"dentist", "10/03/2015"},
                kNotePrompts,
                Row{"dentist", "10/03/2015"}},
        AddCase{"note_date_accepted_as_offered",
                &RecordCommands::AddNote,
                {"dentist", "09/03/2015"},
                kNotePrompts,
                Row{"dentist", "09/03/2015"}},
        AddCase{"note_date_cancelled", &RecordCommands::AddNote, {"dentist", std::nullopt}, kNotePrompts, std::nullopt},
        AddCase{"note_year_first_date_stored_day_first",
                &RecordCommands::AddNote,
                {"dentist", " 2026-12-14 "},
                kNotePrompts,
                Row{"dentist", "14/12/2026"}},
        // A date of another form is refused, naming the form, and asked again with what was typed.
        AddCase{"note_date_refused_then_put_right",
                &RecordCommands::AddNote,
                {"dentist", "14.12.2026", "14/12/2026"},
                {kNotePrompts[0],
                 kNotePrompts[1],
                 {"KVF v0.3", "Enter the Date with the Following Format (dd/mm/yyyy)", "14.12.2026"}},
                Row{"dentist", "14/12/2026"},
                true},
        AddCase{"note_one_digit_day_refused_then_cancelled",
                &RecordCommands::AddNote,
                {"dentist", "9/3/2015", std::nullopt},
                {kNotePrompts[0],
                 kNotePrompts[1],
                 {"KVF v0.3", "Enter the Date with the Following Format (dd/mm/yyyy)", "9/3/2015"}},
                std::nullopt,
                true},
        AddCase{"note_day_that_does_not_exist_refused",
                &RecordCommands::AddNote,
                {"dentist", "31/02/2026", std::nullopt},
                {kNotePrompts[0],
                 kNotePrompts[1],
                 {"KVF v0.3", "Enter the Date with the Following Format (dd/mm/yyyy)", "31/02/2026"}},
                std::nullopt,
                true},
        AddCase{"note_cancelled", &RecordCommands::AddNote, {std::nullopt}, {kNotePrompts[0]}, std::nullopt},
        AddCase{
            "note_one_character_ignored", &RecordCommands::AddNote, {"x", "10/03/2015"}, kNotePrompts, std::nullopt},
        AddCase{"note_refused", &RecordCommands::AddNote, {"tea 🍵", "10/03/2015"}, kNotePrompts, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Edit commands: both prompts offer the current values; Cancel keeps a value; a refused answer changes nothing.
struct EditCase
{
    const char* name;
    Command command;
    Answers answers;
    std::vector<Prompt> prompts;
    Row after; // the second row, which is selected
    bool refused = false;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditTest : public RecordCommandsTest, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(EditTest, ChangesTheSelectedRow)
{
    const EditCase& c = GetParam();
    Fill(m_accounts, {{"A", "a-user", "a-pw"}, {"B", "b-user", "b-pw"}});
    Fill(m_bookmarks, {{"http://a.example", "A"}, {"http://b.example", "B"}});
    Fill(m_notes, {{"a note", "01/01/2000"}, {"b note", "02/02/2000"}});
    QTreeWidget& list = c.command == &RecordCommands::EditAccount    ? m_accounts
                        : c.command == &RecordCommands::EditBookmark ? m_bookmarks
                                                                     : m_notes;
    const Row first = Rows(list)[0];
    list.topLevelItem(1)->setSelected(true);
    Script(c.answers);
    auto commands = Commands();
    (commands.*c.command)();

    ExpectPrompts(Asked(), c.prompts);
    const auto rows = Rows(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(rows[1], c.after);
    EXPECT_EQ(m_messages.shown.size(), c.refused ? 1u : 0u);
}

const std::vector<Prompt> kEditAccountPrompts = {{"Edit Username", "Edit the Username and Press ok", "b-user"},
                                                 {"Edit Username", "Edit the Password and Press ok", "b-pw"}};
const std::vector<Prompt> kEditBookmarkPrompts = {{"Edit Username", "Edit the URL and Press ok", "http://b.example"},
                                                  {"Edit Username", "Edit the Category and Press ok", "B"}};
const std::vector<Prompt> kEditNotePrompts = {{"Edit Username", "Edit the Note and Press ok", "b note"},
                                              {"Edit Username", "Edit the Date and Press ok", "02/02/2000"}};

INSTANTIATE_TEST_SUITE_P(
    Commands, EditTest,
    ::testing::Values(
        EditCase{
            "account_both", &RecordCommands::EditAccount, {"bob", "new"}, kEditAccountPrompts, Row{"B", "bob", "new"}},
        EditCase{"account_cancelled_keeps",
                 &RecordCommands::EditAccount,
                 {std::nullopt, "new"},
                 kEditAccountPrompts,
                 Row{"B", "b-user", "new"}},
        EditCase{"account_refused_keeps_both",
                 &RecordCommands::EditAccount,
                 {"bob", "pµ"},
                 kEditAccountPrompts,
                 Row{"B", "b-user", "b-pw"},
                 true},
        // No scheme rule and no length rule on edit.
        EditCase{"bookmark_as_typed", &RecordCommands::EditBookmark, {"x", ""}, kEditBookmarkPrompts, Row{"x", ""}},
        EditCase{"bookmark_cancelled",
                 &RecordCommands::EditBookmark,
                 {std::nullopt, std::nullopt},
                 kEditBookmarkPrompts,
                 Row{"http://b.example", "B"}},
        EditCase{"note_both", &RecordCommands::EditNote, {"n", "2015-03-09"}, kEditNotePrompts, Row{"n", "09/03/2015"}},
        EditCase{
            "note_date_refused_then_put_right",
            &RecordCommands::EditNote,
            {"n", "9/3/2015", "09/03/2015"},
            {kEditNotePrompts[0], kEditNotePrompts[1], {"Edit Username", "Edit the Date and Press ok", "9/3/2015"}},
            Row{"n", "09/03/2015"},
            true},
        EditCase{
            "note_date_refused_then_cancelled_keeps_the_date",
            &RecordCommands::EditNote,
            {"n", "tomorrow", std::nullopt},
            {kEditNotePrompts[0], kEditNotePrompts[1], {"Edit Username", "Edit the Date and Press ok", "tomorrow"}},
            Row{"n", "02/02/2000"},
            true},
        EditCase{"note_refused",
                 &RecordCommands::EditNote,
                 {"two\r\nlines", std::nullopt},
                 kEditNotePrompts,
                 Row{"b note", "02/02/2000"},
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordCommandsTest, CommandsNeedingASelectionDoNothingWithoutOne)
{
    Fill(m_accounts, {{"A", "a", "p"}});
    Fill(m_bookmarks, {{"http://a.example", "A"}});
    Fill(m_notes, {{"note", "01/01/2000"}});
    auto commands = Commands();
    for (Command command : {&RecordCommands::DeleteAccount, &RecordCommands::EditAccount,
                            &RecordCommands::RemoveBookmark, &RecordCommands::EditBookmark,
                            &RecordCommands::VisitBookmark, &RecordCommands::RemoveNote, &RecordCommands::EditNote}) {
        (commands.*command)();
    }
    EXPECT_TRUE(m_prompter.asked.empty());
    EXPECT_TRUE(m_shell.opened.isEmpty());
    EXPECT_EQ(m_accounts.topLevelItemCount() + m_bookmarks.topLevelItemCount() + m_notes.topLevelItemCount(), 3);
}

TEST_F(RecordCommandsTest, RemoveAndVisitActOnTheSelectedRow)
{
    const std::pair<QTreeWidget*, Command> removals[] = {{&m_accounts, &RecordCommands::DeleteAccount},
                                                         {&m_bookmarks, &RecordCommands::RemoveBookmark},
                                                         {&m_notes, &RecordCommands::RemoveNote}};
    auto commands = Commands();
    for (const auto& [list, command] : removals) {
        Fill(*list, {{"first"}, {"second"}, {"third"}});
        list->topLevelItem(1)->setSelected(true);
        (commands.*command)();
        EXPECT_EQ(Rows(*list).size(), 2u);
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("first"));
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("third"));
    }

    m_bookmarks.topLevelItem(1)->setSelected(true);
    commands.VisitBookmark();
    EXPECT_EQ(m_shell.opened, QStringList{QStringLiteral("third")});
}

// Clear list: only Remove empties the accounts; bookmarks and notes stay; an empty list asks nothing.
TEST_F(RecordCommandsTest, ClearListAsksFirst)
{
    Fill(m_bookmarks, {{"http://a.example", "A"}});
    Fill(m_notes, {{"note", "01/01/2000"}});
    auto commands = Commands();
    commands.ClearAccounts();
    EXPECT_TRUE(m_messages.choices.empty());

    Fill(m_accounts, {{"A", "a", "p"}, {"B", "b", "q"}, {"C", "c", "r"}});
    for (const auto& [remove, left] : {std::pair{false, 3}, std::pair{true, 0}}) {
        m_messages.choiceAnswers = {remove};
        m_messages.choices.clear();
        commands.ClearAccounts();
        ASSERT_EQ(m_messages.choices.size(), 1u);
        EXPECT_EQ(m_messages.choices[0].text, QStringLiteral("Remove all 3 accounts from the list?"));
        EXPECT_EQ(m_messages.choices[0].acceptText, QStringLiteral("&Remove"));
        EXPECT_EQ(m_accounts.topLevelItemCount(), left);
    }
    EXPECT_EQ(m_bookmarks.topLevelItemCount() + m_notes.topLevelItemCount(), 2);
}

// A note saved with a date of another form (by an older version, or imported) can still be edited: OK on the
// date as it stands keeps it.
TEST_F(RecordCommandsTest, EditKeepsAnOlderDateLeftAsItWas)
{
    Fill(m_notes, {{"old", "9/3/2015"}});
    m_notes.topLevelItem(0)->setSelected(true);
    Script({"old note", "9/3/2015"});
    Commands().EditNote();
    EXPECT_EQ(Rows(m_notes), (std::vector<Row>{{"old note", "9/3/2015"}}));
    EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(RecordCommandsTest, DateRefusalNamesTheExpectedForm)
{
    Script({"dentist", "12/14/2026", std::nullopt});
    Commands().AddNote();
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(
        m_messages.shown[0].text,
        QStringLiteral("\"12/14/2026\" is not a date. Type it as dd/mm/yyyy, e.g. 24/12/2026 (or as yyyy-mm-dd)."));
}

TEST_F(RecordCommandsTest, RefusalNamesTheCharacter)
{
    Script({"Web", "anna", "5µ"});
    Commands().AddAccount();
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("\"µ\""))) << m_messages.shown[0].text.toStdString();
    EXPECT_EQ(m_messages.shown[0].icon, kvf::platform::MessageIcon::Error);

    EXPECT_TRUE(RecordCommands::UnstorableMessage(U'\u0435').contains(QStringLiteral("\"е\" (U+0435)")));
    EXPECT_TRUE(RecordCommands::UnstorableMessage(U'\U0001F375').contains(QStringLiteral("(U+1F375)")));
    EXPECT_TRUE(RecordCommands::UnstorableMessage(U'\n').contains(QStringLiteral("line break")));
}

TEST_F(RecordCommandsTest, DueNotesPopUpInListOrder)
{
    m_today = QDate(2015, 3, 9);
    Fill(m_notes, {{"dentist", "09/03/2015"},
                   {"one-digit date never matches", "9/3/2015"},
                   {"stored blanks are not trimmed", "09/03/2015 "},
                   {"another year", "09/03/2016"},
                   {"call bob", "09/03/2015"}});
    Commands().ShowDueNotes();
    const std::vector<std::pair<QString, QString>> expected = {{"09/03/2015", "dentist"}, {"09/03/2015", "call bob"}};
    EXPECT_EQ(m_popups, expected);

    m_popups.clear();
    m_today = QDate(2026, 12, 24);
    Commands().ShowDueNotes();
    EXPECT_TRUE(m_popups.empty());
}

} // namespace
