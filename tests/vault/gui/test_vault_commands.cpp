/*
 * Drives the vault Save, Load, start-up load and close commands of VaultCommands over three
 * QTreeWidget lists, with scripted file dialogs, message boxes and key prompts answering for the
 * user. VaultCommandsTest is the window side (CommandHost): it records status texts, reminder
 * checks and keyboard reads, and owns the trees, the shared state and the commands built over
 * them. Each test queues dialog, prompt and question answers before calling a command, then
 * compares the lists, the files in a temporary directory and the recorded questions. The queued
 * answers must match the questions the command asks, so helpers such as SaveAs queue only what a
 * given situation needs. Parameterised suites cover round trips, refused and cancelled loads,
 * replacement, file naming, refused texts, read and write failures, damaged vaults, start-up loads
 * and the close question.
 */
#include "vault/gui/VaultCommands.h"

#include "platform/fake/FakeFileDialogs.h"
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/ScriptedPrompter.h"
#include "vault/VaultFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using kvf::vault::VaultCommands;
using kvf::vault::VaultError;
using LoadOutcome = VaultCommands::LoadOutcome;
using Rows = std::vector<QStringList>;

// The cell texts of all three tables, one QStringList per row; the defaulted == lets one EXPECT_EQ
// compare every list at once.
struct Lists
{
    // Accounts rows carry three cells and bookmark and note rows two, matching the column counts
    // set in SetUp.
    Rows accounts, bookmarks, notes;
    bool operator==(const Lists&) const = default;
};

// gtest finds this overload when printing a failed Lists comparison: each list appears as [...],
// each row in parentheses with cells joined by "|", e.g. [(Web|anna|pw)][][].
void PrintTo(const Lists& lists, std::ostream* os)
{
    // Always printed in the same order, accounts then bookmarks then notes, so two printed values
    // line up.
    for (const Rows* rows : {&lists.accounts, &lists.bookmarks, &lists.notes}) {
        *os << "[";
        for (const QStringList& row : *rows) {
            *os << "(" << row.join(QStringLiteral("|")).toStdString() << ")";
        }
        *os << "]";
    }
}

// Caption and first prompt text every key prompt must show; the RoundTrip and Startup tests
// compare against them.
const QString kKeyCaption = QStringLiteral("KEY");
const QString kKeyPrompt = QStringLiteral("Enter KEY");

// Accented letters, the euro sign and curly quotes are all Windows-1252; an all-empty account is
// stored as the short plain line the cipher never sees.
const Lists kSample = {
    {{"Web", "anna", "s3cr\u20ACt"}, {"B\u00E4nk", "j\u00FCrgen", "p\u00E4\u00DFw\u00F6rd"}, {"", "", ""}},
    {{"https://example.org/caf\u00E9", "News"}},
    {{"Rendez-vous caf\u00E9", "12/12/2026"}, {"\u0152uvre \u2013 \u201Cquoted\u201D", "01/01/2027"}},
};

// What the start-up load shows: the rows already there, then the loaded ones.
Lists Appended(Lists lists, const Lists& more)
{
    // Each pair holds destination and source pointers, so one loop appends all three lists in the
    // same way.
    for (const auto& [to, from] :
         {std::pair(&lists.accounts, &more.accounts), std::pair(&lists.bookmarks, &more.bookmarks),
          std::pair(&lists.notes, &more.notes)}) {
        // Appends after the existing rows: kOnScreen's one account followed by kSample's three
        // accounts gives four, in that order.
        to->insert(to->end(), from->begin(), from->end());
    }
    // The first argument is taken by value, so the caller's lists are left as they were.
    return lists;
}

// Rows already on screen that a failed load must leave alone.
const Lists kOnScreen = {{{"Old", "oldUser", "oldPass"}}, {{"old.example", "Misc"}}, {{"old note", "01/02/2003"}}};

// Members are public so that table rows can drive the fixture.
class VaultCommandsTest : public ::testing::Test, public kvf::gui::CommandHost
{
public:
    // The window's side, recorded.
    void SetStatus(const QString& text) override { m_statuses << text; }
    // Popups are ignored here; tests inspect questions through m_messages instead.
    void ShowPopup(const QString&, const QString&) override {}
    // Counted so tests can require exactly one reminder check after a successful load and none
    // after a failed or cancelled one.
    void ShowDueNotes() override { ++m_dueNoteChecks; }
    // Const in the interface, hence the mutable counter; tests use the count to show the keyboard
    // text is read only in keyboard mode.
    QString KeyboardEntryText() const override
    {
        // One read per call, so a Save in keyboard mode must show exactly 1.
        ++m_keyboardReads;
        return m_keyboardText;
    }

    // The commands with KeyboardKeyMode as given.
    void Save(bool fromKeyboard)
    {
        // The mode lives in the shared state and persists between commands, so it is set before
        // every call rather than once.
        m_state.KeyboardKeyMode = fromKeyboard;
        m_commands->Save();
    }
    // Same as Save, returning how the load ended so tests can tell Loaded, Cancelled and
    // InvalidKey apart.
    LoadOutcome Load(bool fromKeyboard)
    {
        m_state.KeyboardKeyMode = fromKeyboard;
        return m_commands->Load();
    }
    // The start-up load takes its file from the shared state, not from a dialog, so no open answer
    // is queued for it.
    LoadOutcome StartupLoad(const QString& path)
    {
        m_state.StartupVaultPath = path;
        return m_commands->StartupLoad();
    }

    // Runs before each test; the fixture members are already constructed, so only the columns and
    // the command objects remain to be made.
    void SetUp() override
    {
        // An ASSERT here stops the test when the temporary directory could not be made, since
        // every file path depends on it.
        ASSERT_TRUE(m_dir.isValid());
        // Column counts decide how many cells Contents reads per row: three for accounts, two for
        // bookmarks and notes.
        m_accounts.setColumnCount(3);
        m_bookmarks.setColumnCount(2);
        m_notes.setColumnCount(2);
        // RecordLists is built over the three trees, then VaultCommands over the lists, state,
        // host and scripted fakes; both take these by reference, and being declared last they are
        // destroyed before what they refer to.
        m_lists = std::make_unique<kvf::vault::RecordLists>(&m_accounts, &m_bookmarks, &m_notes);
        m_commands = std::make_unique<VaultCommands>(*m_lists, m_state, *this, m_prompter, m_dialogs, m_messages);
    }

    // Replaces every list with the given rows; earlier rows are cleared first, so Fill(kOnScreen)
    // after a save leaves exactly kOnScreen.
    void Fill(const Lists& lists)
    {
        const auto fill = [](QTreeWidget& tree, const Rows& rows) {
            tree.clear();
            for (const QStringList& row : rows) {
                // The tree takes ownership of each new item and deletes it on clear.
                tree.addTopLevelItem(new QTreeWidgetItem(row));
            }
        };
        fill(m_accounts, lists.accounts);
        fill(m_bookmarks, lists.bookmarks);
        fill(m_notes, lists.notes);
    }

    // After a start-up load over kOnScreen: the loaded rows follow those already there, the status says so
    // and the reminders are looked at; with nothing loaded, nothing changed.
    void ExpectStartupLoaded(const Lists* loaded)
    {
        // With a start-up load the loaded rows follow those already on screen; with nothing
        // loaded, the lists stay kOnScreen.
        EXPECT_EQ(Contents(), loaded ? Appended(kOnScreen, *loaded) : kOnScreen);
        // A successful start-up load shows exactly one status, a refused or cancelled one shows
        // none.
        EXPECT_EQ(m_statuses, loaded ? QStringList{QStringLiteral("List Loaded")} : QStringList{});
        EXPECT_EQ(m_dueNoteChecks, loaded ? 1 : 0);
    }

    // Reads the trees back into Lists so they can be compared with what was filled or expected.
    Lists Contents() const
    {
        const auto rows = [](const QTreeWidget& tree) {
            Rows out;
            for (int i = 0; i < tree.topLevelItemCount(); ++i) {
                QStringList row;
                // Reads every column of every top-level item, so a row with fewer texts than
                // columns comes back padded with empty strings.
                for (int c = 0; c < tree.columnCount(); ++c) {
                    row << tree.topLevelItem(i)->text(c);
                }
                out.push_back(row);
            }
            return out;
        };
        return {rows(m_accounts), rows(m_bookmarks), rows(m_notes)};
    }

    // Paths inside the temporary directory, which is removed with its contents when the fixture
    // ends.
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }
    // Includes hidden files and sorts by name, so a temporary file left behind by a failed Save
    // would show up in the list.
    QStringList FilesInDir() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // File > Save through the key prompt, answered with key and its confirmation; a vault already there is
    // replaced when `replace` says Yes.
    void SaveAs(const QString& name, const QString& key,
                std::optional<kvf::platform::Answer> replace = kvf::platform::Answer::Yes)
    {
        // Mirrors the naming rule the SaveName suite pins down: "old" becomes "old.KVF", while
        // "v.kvf" or "v.Kvf" stays as typed.
        const QString target =
            name.endsWith(QStringLiteral(".kvf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".KVF");
        // The replace question is queued only when the target already exists, keeping the message
        // answers aligned with the questions actually asked; a nullopt replace queues nothing even
        // then.
        if (replace && QFile::exists(PathOf(target))) {
            m_messages.answers.push_back(*replace);
        }
        if (key.isEmpty()) {
            m_messages.answers.push_back(kvf::platform::Answer::Yes); // save with the empty key
        }
        // The dialog returns the name as typed, without the extension, so the command itself must
        // add ".KVF".
        m_dialogs.saveAnswers.emplace_back(PathOf(name));
        // Two answers: the key and then its confirmation.
        m_prompter.Answer(key).Answer(key);
        // SaveAs always uses the prompt, never the virtual keyboard.
        Save(false);
    }

    // Forget what the set-up steps recorded, so a test sees only the command under test.
    void ResetRecords()
    {
        // Messages' answers and asked questions are left alone here; tests clear those themselves
        // where they matter.
        m_statuses.clear();
        m_dueNoteChecks = 0;
        m_keyboardReads = 0;
        m_prompter.asked.clear();
        m_dialogs.filters.clear();
    }

    // Declared first, so it is destroyed last, after the commands and trees are gone.
    QTemporaryDir m_dir;
    QTreeWidget m_accounts, m_bookmarks, m_notes;
    kvf::platform::fake::ScriptedPrompter m_prompter;
    kvf::platform::fake::FakeFileDialogs m_dialogs;
    kvf::platform::fake::FakeMessageBoxes m_messages;
    QStringList m_statuses;
    int m_dueNoteChecks = 0;
    // Mutable because KeyboardEntryText is const.
    mutable int m_keyboardReads = 0;
    // What the virtual keyboard reports; only read when KeyboardKeyMode is on.
    QString m_keyboardText;
    // State the commands share with the fixture, including the keyboard mode and the start-up
    // vault path.
    kvf::vault::SharedState m_state;
    std::unique_ptr<kvf::vault::RecordLists> m_lists;
    std::unique_ptr<VaultCommands> m_commands;
};

// Gives an empty array when the file cannot be opened, so comparing a missing file with a saved
// vault fails rather than crashes.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- Save then Load -------------------------------------------------------------------------------

struct RoundTripCase
{
    // Case name used both in the test name and in failure output.
    const char* name;
    // Key source for the Save: the keyboard text or the prompt.
    bool saveFromKeyboard;
    // Key given to the Save; an empty key triggers the question that must be answered Yes.
    QString saveKey;
    // Key source for the Load, independent of the Save's.
    bool loadFromKeyboard;
    // Key given to the Load; must equal saveKey for the round trip to succeed.
    QString loadKey;
    // Rows filled before the Save and expected back after the Load.
    Lists lists;
};

// Prints just the case name, so a failure names the row of the table instead of dumping all its
// data.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoundTrip : public VaultCommandsTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

// Saves the case's lists with its key, checks the file keeps no plain text, then loads it over
// other rows with the matching key.
TEST_P(RoundTrip, SavedListsComeBackWithTheSameKey)
{
    const RoundTripCase& c = GetParam();
    Fill(c.lists);

    // Save: the key comes from the prompt (starting empty) or from the keyboard, never both.
    m_dialogs.saveAnswers.emplace_back(PathOf(QStringLiteral("vault")));
    // In keyboard mode the key comes from m_keyboardText and the prompter stays unscripted;
    // otherwise the key is queued twice for key and confirmation.
    if (c.saveFromKeyboard) {
        m_keyboardText = c.saveKey;
    } else {
        m_prompter.Answer(c.saveKey).Answer(c.saveKey);
    }
    // An empty key raises one question before writing; Yes lets the Save go on.
    if (c.saveKey.isEmpty()) {
        m_messages.answers.push_back(kvf::platform::Answer::Yes);
    }
    Save(c.saveFromKeyboard);

    EXPECT_EQ(m_statuses, QStringList{QStringLiteral("List Saved")});
    // The dialog answer "vault" becomes vault.KVF and nothing else appears in the directory.
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("vault.KVF")});
    // The keyboard is read once in keyboard mode and never in prompt mode.
    EXPECT_EQ(m_keyboardReads, c.saveFromKeyboard ? 1 : 0);
    if (c.saveFromKeyboard) {
        EXPECT_TRUE(m_prompter.asked.empty());
    } else {
        // The typed key, then its confirmation; both masked and starting empty.
        ASSERT_EQ(m_prompter.asked.size(), 2u);
        EXPECT_EQ(m_prompter.asked[0].prompt, kKeyPrompt);
        EXPECT_EQ(m_prompter.asked[1].prompt, QStringLiteral("Confirm The Key"));
        for (const auto& asked : m_prompter.asked) {
            EXPECT_EQ(asked.caption, kKeyCaption);
            EXPECT_EQ(asked.initial, QString());
            EXPECT_TRUE(asked.masked);
        }
    }
    // Total records across the three lists.
    const std::size_t rows = c.lists.accounts.size() + c.lists.bookmarks.size() + c.lists.notes.size();
    // Nothing readable reaches the disk: no marker, no field.
    const QByteArray stored = ReadAll(PathOf(QStringLiteral("vault.KVF")));
    // One line break per record plus three more: kSample has 3 + 1 + 2 = 6 rows, so 9 are
    // expected; EmptyLists expects 3.
    EXPECT_EQ(static_cast<std::size_t>(stored.count('\n')), rows + 3);
    // The accounts marker text must not appear as plain bytes in the stored file.
    EXPECT_FALSE(stored.contains(kvf::vault::kAccountsMarker.data()));
    // "anna" is a username in kSample; for EmptyLists this check holds trivially.
    EXPECT_FALSE(stored.contains("anna"));
    // Saving does not check reminders; only a successful load does.
    EXPECT_EQ(m_dueNoteChecks, 0);

    // Load over other rows: they are replaced, not merged.
    Fill(kOnScreen);
    // Clears the Save's statuses and prompts so the checks below count only the Load.
    ResetRecords();
    m_dialogs.openAnswers.emplace_back(PathOf(QStringLiteral("vault.KVF")));
    if (c.loadFromKeyboard) {
        m_keyboardText = c.loadKey;
    } else {
        // A single answer, since a load asks for the key once without confirmation.
        m_prompter.Answer(c.loadKey);
    }
    // Every round-trip case must end Loaded.
    EXPECT_EQ(Load(c.loadFromKeyboard), LoadOutcome::Loaded);

    // The loaded lists equal the saved ones exactly, so kOnScreen's rows are gone, unlike the
    // start-up load which appends.
    EXPECT_EQ(Contents(), c.lists);
    EXPECT_EQ(m_statuses, QStringList{QStringLiteral("List Loaded")});
    // A successful Load checks the reminders exactly once.
    EXPECT_EQ(m_dueNoteChecks, 1);
    // In keyboard mode no prompt is shown; otherwise exactly the one key prompt.
    EXPECT_EQ(m_prompter.asked.size(), c.loadFromKeyboard ? 0u : 1u);
}

// KeyboardSavePromptLoad shows a key typed on the virtual keyboard opens through the prompt;
// EmptyKeyboardKey saves and loads with an empty key; EmptyLists round-trips no rows at all.
INSTANTIATE_TEST_SUITE_P(VaultCommands, RoundTrip,
                         ::testing::Values(RoundTripCase{"PromptKey", false, "hunter2", false, "hunter2", kSample},
                                           RoundTripCase{"AccentedKey", false, "Cl\u00E9 d'\u00E9t\u00E9 \u20AC", false,
                                                         "Cl\u00E9 d'\u00E9t\u00E9 \u20AC", kSample},
                                           RoundTripCase{"KeyboardSavePromptLoad", true, "mouse typed", false,
                                                         "mouse typed", kSample},
                                           RoundTripCase{"EmptyKeyboardKey", true, "", true, "", kSample},
                                           RoundTripCase{"EmptyLists", false, "k", false, "k", Lists{}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Save over a vault another program changed since it was loaded or saved here asks first; Cancel (the
// default) keeps the other program's change, Replace writes ours. An unchanged vault is replaced without it.
TEST_F(VaultCommandsTest, SaveOverAVaultChangedByAnotherProgramAsks)
{
    // Three situations: the file untouched since our load, changed with Cancel chosen, and changed
    // with Replace chosen.
    const struct
    {
        const char* name;
        bool changedElsewhere;
        bool replace;
    } cases[] = {{"unchanged", false, false}, {"changed, Cancel", true, false}, {"changed, Replace", true, true}};
    // The fixture persists across iterations, so each one removes the file and redoes its own save
    // and load first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathOf(QStringLiteral("shared.KVF"));
        // Removing the file keeps the first SaveAs from queuing a replace answer.
        QFile::remove(path);
        Fill(kSample);
        // The save and the following load give the commands a record of the file as they last saw
        // it.
        SaveAs(QStringLiteral("shared"), QStringLiteral("k"));
        m_dialogs.openAnswers.emplace_back(path);
        m_prompter.Answer(QStringLiteral("k"));
        ASSERT_EQ(Load(false), LoadOutcome::Loaded);

        // The other program: a record of its own, written the way kvf-cli import writes (a new file renamed
        // over the old one).
        const Lists other = {{{"Other", "otherUser", "otherPass"}}, {}, {}};
        if (c.changedElsewhere) {
            Fill(other);
            // Written directly through SaveVault, bypassing the commands, so their record of the
            // file no longer matches it.
            kvf::vault::SaveVault(path.toStdString(), m_lists->ToRecords(), "k");
        }
        // The rows our Save would write, different from both kSample and other.
        Fill(kOnScreen);
        // Clears earlier questions and queues this case's choice: true means Replace.
        m_messages.choices.clear();
        m_messages.choiceAnswers = {c.replace};
        ResetRecords();
        // The file exists, so SaveAs also queues Yes for the ordinary replace question, asked
        // separately from the choice checked below.
        SaveAs(QStringLiteral("shared"), QStringLiteral("k"));

        if (c.changedElsewhere) {
            ASSERT_EQ(m_messages.choices.size(), 1u);
            EXPECT_EQ(m_messages.choices[0].text,
                      QStringLiteral("The vault \"%1\" was changed by another program since it was loaded. Replace it "
                                     "anyway?")
                          .arg(path));
            EXPECT_EQ(m_messages.choices[0].acceptText, QStringLiteral("Replace"));
            EXPECT_EQ(m_messages.choices[0].rejectText, QStringLiteral("Cancel"));
        } else {
            EXPECT_TRUE(m_messages.choices.empty());
        }
        // Our rows end up on disk when the file was unchanged or the user chose Replace; with
        // Cancel the other program's content stays.
        const bool ours = !c.changedElsewhere || c.replace;
        EXPECT_EQ(m_statuses, ours ? QStringList{QStringLiteral("List Saved")} : QStringList{});
        // Reloads the file to see which content actually survived.
        m_dialogs.openAnswers.emplace_back(path);
        m_prompter.Answer(QStringLiteral("k"));
        ASSERT_EQ(Load(false), LoadOutcome::Loaded);
        // kOnScreen when our Save went through, otherwise the single record the other program
        // wrote.
        EXPECT_EQ(Contents(), ours ? kOnScreen : other);
    }
}

// An empty key protects nothing: Save asks first, and only Yes writes the vault, from the prompt and from the
// virtual keyboard alike.
TEST_F(VaultCommandsTest, AnEmptyKeyIsSavedOnlyWhenTheUserAgrees)
{
    // Four runs: prompt and keyboard, each with No and with Yes to the empty-key question.
    for (const bool fromKeyboard : {false, true}) {
        for (const auto answer : {kvf::platform::Answer::No, kvf::platform::Answer::Yes}) {
            SCOPED_TRACE(testing::Message()
                         << "keyboard " << fromKeyboard << " yes " << (answer == kvf::platform::Answer::Yes));
            // Removing the file keeps any replace question away, so the only recorded question is
            // the empty-key one.
            QFile::remove(PathOf(QStringLiteral("empty.KVF")));
            Fill(kSample);
            ResetRecords();
            // Cleared so the count below covers only this Save.
            m_messages.asked.clear();
            m_dialogs.saveAnswers.emplace_back(PathOf(QStringLiteral("empty")));
            if (fromKeyboard) {
                m_keyboardText.clear();
            } else {
                // An empty key and an empty confirmation.
                m_prompter.Answer(QString()).Answer(QString());
            }
            // Assignment replaces anything left in the queue from an earlier run.
            m_messages.answers = {answer};
            Save(fromKeyboard);
            // Exactly one question is asked, whatever the answer.
            ASSERT_EQ(m_messages.asked.size(), 1u);
            EXPECT_TRUE(m_messages.asked[0].text.contains(QStringLiteral("empty key protects nothing")));
            // Only Yes and No are offered, no Cancel button.
            EXPECT_FALSE(m_messages.asked[0].withCancel);
            const bool yes = answer == kvf::platform::Answer::Yes;
            // No leaves the directory empty; Yes writes empty.KVF.
            EXPECT_EQ(FilesInDir(), yes ? QStringList{QStringLiteral("empty.KVF")} : QStringList{});
            EXPECT_EQ(m_statuses, yes ? QStringList{QStringLiteral("List Saved")} : QStringList{});
        }
    }
}

// Vaults written by an independent implementation: Windows-1252 fields, the key hashed as its
// Windows-1252 bytes.
struct FixtureCase
{
    // Name used for the test and in failure output.
    const char* name;
    // File name inside the KVF_VAULT_FIXTURES directory.
    const char* file;
    std::optional<QString> key; // nullopt: the prompt is cancelled
    // Rows the file must load to.
    Lists lists;
};

// Prints only the case name on failure.
void PrintTo(const FixtureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Expected content of the accented-key and plain fixture files, including an all-empty account
// between two filled ones.
const Lists kFixtureRecords = {
    {{"Web", "anna", "p\u00E4ssw\u00F6rd\u20AC"}, {"", "", ""}, {"Bank", "j\u00FCrgen", "\u0152uvre\u20132"}},
    {{"https://example.org/\u00FC", "News"}},
    {{"Caf\u00E9 at 10", "12/12/2026"}, {"R\u00FCckruf", "01/01/2027"}},
};

class Cp1252FixtureVault : public VaultCommandsTest, public ::testing::WithParamInterface<FixtureCase>
{
};

// Loads a fixture over kOnScreen and checks it replaces the rows with no damage question asked.
TEST_P(Cp1252FixtureVault, Opens)
{
    const FixtureCase& c = GetParam();
    Fill(kOnScreen);
    // KVF_VAULT_FIXTURES is a string literal macro, so it joins "/%1" at compile time and the file
    // name is filled in at run time.
    m_dialogs.openAnswers.emplace_back(QStringLiteral(KVF_VAULT_FIXTURES "/%1").arg(QString::fromLatin1(c.file)));
    if (c.key) {
        m_prompter.Answer(*c.key);
    } else {
        // A cancelled prompt: the plain fixture still loads, as the comment on its case says.
        m_prompter.Cancel();
    }
    ASSERT_EQ(Load(false), LoadOutcome::Loaded);
    EXPECT_EQ(Contents(), c.lists);
    EXPECT_EQ(m_statuses, QStringList{QStringLiteral("List Loaded")});
    // A clean fixture must not raise the damaged-vault choice.
    EXPECT_TRUE(m_messages.choices.empty());
}

// EmptyKey gives an empty string as key, which differs from the nullopt of PlainPromptCancelled
// where the prompt itself is cancelled.
INSTANTIATE_TEST_SUITE_P(VaultCommands, Cp1252FixtureVault,
                         ::testing::Values(FixtureCase{"AccentedKey", "example.KVF",
                                                       QStringLiteral("Schl\u00FCssel\u20AC"), kFixtureRecords},
                                           FixtureCase{"EmptyKey", "empty.KVF", QString(), Lists{}},
                                           // Saved without a key: plain lines, loaded by cancelling the prompt.
                                           FixtureCase{"PlainPromptCancelled", "plain.KVF", std::nullopt,
                                                       kFixtureRecords}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Loads that find no vault ---------------------------------------------------------------------

struct RefusedLoadCase
{
    // Name used for the test and in failure output.
    const char* name;
    // Writes the file the load will open, at the given path.
    void (*makeFile)(const QString& path);
    // Key typed at the prompt or on the keyboard.
    std::optional<QString> promptAnswer; // nullopt: Cancel
    // Selects the virtual keyboard instead of the prompt.
    bool fromKeyboard;
};

void PrintTo(const RefusedLoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// A real encrypted vault with one account; only "right key" opens it.
void WriteEncryptedVault(const QString& path)
{
    kvf::vault::Records records;
    records.accounts.push_back({"Web", "anna", "pw"});
    // Encrypted with "right key", so both "wrong key" cases must fail.
    kvf::vault::SaveVault(path.toStdString(), records, "right key");
}

// Writes the same single account as plain lines, the form a vault saved without a key takes.
void WritePlainVault(const QString& path)
{
    kvf::vault::Records records;
    records.accounts.push_back({"Web", "anna", "pw"});
    QFile file(path);
    // If the open fails no file exists, and the load below would fail for a different reason.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::fromStdString(kvf::vault::JoinLines(kvf::vault::BuildPlainLines(records))));
    }
}

// Writes raw bytes, letting cases create a text file or an empty file.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text);
    }
}

class RefusedLoad : public VaultCommandsTest, public ::testing::WithParamInterface<RefusedLoadCase>
{
};

// Every case must end InvalidKey with the rows on screen untouched and no reminder check.
TEST_P(RefusedLoad, ShowsInvalidKeyAndKeepsTheRowsOnScreen)
{
    const RefusedLoadCase& c = GetParam();
    const QString path = PathOf(QStringLiteral("input.KVF"));
    // Each case builds its own input file at the same path.
    c.makeFile(path);
    Fill(kOnScreen);

    m_dialogs.openAnswers.emplace_back(path);
    if (c.fromKeyboard) {
        // value_or gives an empty key for a nullopt answer in keyboard mode.
        m_keyboardText = c.promptAnswer.value_or(QString());
    } else if (c.promptAnswer) {
        m_prompter.Answer(*c.promptAnswer);
    } else {
        m_prompter.Cancel();
    }
    // A wrong key, a key given for a plain vault, a text file and an empty file all give
    // InvalidKey rather than an error or a cancel.
    EXPECT_EQ(Load(c.fromKeyboard), LoadOutcome::InvalidKey);

    EXPECT_EQ(Contents(), kOnScreen);
    // Exactly one status, "Invalid Key".
    EXPECT_EQ(m_statuses, QStringList{QStringLiteral("Invalid Key")});
    EXPECT_EQ(m_dueNoteChecks, 0) << "no reminders for the notes a failed load left on screen";
    EXPECT_TRUE(m_messages.choices.empty()) << "a wrong key is no damaged vault";
}

INSTANTIATE_TEST_SUITE_P(
    VaultCommands, RefusedLoad,
    ::testing::Values(RefusedLoadCase{"WrongKey", WriteEncryptedVault, QStringLiteral("wrong key"), false},
                      RefusedLoadCase{"WrongKeyboardKey", WriteEncryptedVault, QStringLiteral("wrong key"), true},
                      RefusedLoadCase{"PlainVaultGivenAKey", WritePlainVault, QStringLiteral("any"), false},
                      RefusedLoadCase{"NotAVault", [](const QString& p) { WriteText(p, "hello\r\nworld\r\n"); },
                                      QStringLiteral("k"), false},
                      RefusedLoadCase{"EmptyFile", [](const QString& p) { WriteText(p, ""); }, QStringLiteral("k"),
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Cancelled dialogs and prompts change nothing -------------------------------------------------

struct CancelCase
{
    // Name used for the test and in failure output.
    const char* name;
    // Runs the cancelled command on the fixture.
    std::function<void(VaultCommandsTest&)> act;
    // Number of key prompts the command shows before being cancelled.
    std::size_t promptsAsked;
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class Cancelled : public VaultCommandsTest, public ::testing::WithParamInterface<CancelCase>
{
};

// After each cancelled action the rows, the old vault's bytes, the directory and all records must
// be as they were.
TEST_P(Cancelled, ChangesNothing)
{
    const CancelCase& c = GetParam();
    // An older vault beside: a cancelled Save must not touch it either.
    SaveAs(QStringLiteral("old"), QStringLiteral("old key"));
    // Byte copy of the old vault, compared after the action to prove it was not rewritten.
    const QByteArray oldVault = ReadAll(PathOf(QStringLiteral("old.KVF")));
    Fill(kOnScreen);
    // Clears the SaveAs prompts so promptsAsked counts only what c.act asks.
    ResetRecords();

    // Called through a reference to the fixture, since the case table is static and cannot capture
    // it.
    c.act(*this);

    EXPECT_EQ(Contents(), kOnScreen);
    // Only old.KVF: a cancelled Save leaves neither a new vault nor a temporary file.
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("old.KVF")});
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("old.KVF"))), oldVault);
    EXPECT_TRUE(m_statuses.isEmpty());
    EXPECT_EQ(m_dueNoteChecks, 0);
    // No keyboard reads, even for the keyboard-mode load whose dialog was cancelled before any key
    // was needed.
    EXPECT_EQ(m_keyboardReads, 0);
    EXPECT_EQ(m_prompter.asked.size(), c.promptsAsked);
}

// With no dialog answer queued the dialog yields no file, which counts as cancelling it.
INSTANTIATE_TEST_SUITE_P(
    VaultCommands, Cancelled,
    ::testing::Values(CancelCase{"SaveDialog", [](VaultCommandsTest& t) { t.Save(false); }, 0},
                      CancelCase{"SaveKeyPromptWritesNoPlainText",
                                 [](VaultCommandsTest& t) {
                                     // A new name is picked, then the key prompt is cancelled; the
                                     // case name requires that no plain file is written.
                                     t.m_dialogs.saveAnswers.emplace_back(t.PathOf(QStringLiteral("new")));
                                     t.m_prompter.Cancel();
                                     t.Save(false);
                                 },
                                 1},
                      CancelCase{"SaveOverOldVaultKeyPrompt",
                                 [](VaultCommandsTest& t) {
                                     // Chooses the existing old.KVF and agrees to replace it, then
                                     // cancels the key, which must still leave the old bytes
                                     // intact.
                                     t.m_dialogs.saveAnswers.emplace_back(t.PathOf(QStringLiteral("old.KVF")));
                                     t.m_messages.answers.push_back(kvf::platform::Answer::Yes);
                                     t.m_prompter.Cancel();
                                     t.Save(false);
                                 },
                                 1},
                      CancelCase{"LoadDialog",
                                 [](VaultCommandsTest& t) { EXPECT_EQ(t.Load(false), LoadOutcome::Cancelled); }, 0},
                      CancelCase{"LoadDialogInKeyboardMode",
                                 [](VaultCommandsTest& t) { EXPECT_EQ(t.Load(true), LoadOutcome::Cancelled); }, 0},
                      // A cancelled key prompt still loads a vault saved without a key; anything else ends quietly.
                      CancelCase{"LoadKeyPromptOnEncryptedVault",
                                 [](VaultCommandsTest& t) {
                                     // An encrypted vault with a cancelled prompt ends Cancelled,
                                     // whereas the plain fixture loads in that situation.
                                     t.m_dialogs.openAnswers.emplace_back(t.PathOf(QStringLiteral("old.KVF")));
                                     t.m_prompter.Cancel();
                                     EXPECT_EQ(t.Load(false), LoadOutcome::Cancelled);
                                 },
                                 1},
                      CancelCase{"LoadKeyPromptOnEmptyFile",
                                 [](VaultCommandsTest& t) {
                                     // An empty file with a cancelled prompt ends Cancelled; with
                                     // a key, RefusedLoad shows InvalidKey for the same file.
                                     const QString empty = t.PathOf(QStringLiteral("empty.txt"));
                                     WriteText(empty, "");
                                     t.m_dialogs.openAnswers.emplace_back(empty);
                                     t.m_prompter.Cancel();
                                     EXPECT_EQ(t.Load(false), LoadOutcome::Cancelled);
                                     // Removed again so FilesInDir still lists only old.KVF.
                                     QFile::remove(empty);
                                 },
                                 1},
                      CancelCase{"LoadDialogEmptyName",
                                 [](VaultCommandsTest& t) {
                                     // An empty file name counts as cancelling the dialog, and no
                                     // key is asked.
                                     t.m_dialogs.openAnswers.emplace_back(QString());
                                     EXPECT_EQ(t.Load(false), LoadOutcome::Cancelled);
                                 },
                                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Replacing a vault -----------------------------------------------------------------------------

TEST_F(VaultCommandsTest, ReplacingAnExistingVaultIsAlwaysConfirmed)
{
    using kvf::platform::Answer;
    // Each case names what is typed in the dialog, the answer to the replace question and whether
    // the old vault is overwritten.
    const struct
    {
        const char* chosen;           // as typed in the dialog
        std::optional<Answer> answer; // nullopt: no question expected
        bool replaced;
    } cases[] = {
        {"old", Answer::No, false}, // ".KVF" added after the dialog: the dialog could not have asked
        {"old", Answer::Yes, true},     {"old.KVF", Answer::No, false},
        {"old.KVF", Answer::Yes, true}, {"new", std::nullopt, true},
    };
    // Every case rebuilds old.KVF from scratch, so earlier cases cannot influence later ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Clears every file, including any new.KVF from an earlier case.
        for (const QString& name : FilesInDir()) {
            QFile::remove(PathOf(name));
        }
        // Rebuilds old.KVF with "old key" for this case.
        SaveAs(QStringLiteral("old"), QStringLiteral("old key"));
        const QByteArray oldVault = ReadAll(PathOf(QStringLiteral("old.KVF")));
        ResetRecords();
        // Cleared so the count below covers only the second Save.
        m_messages.asked.clear();
        Fill(kSample);

        // For "old" and "old.KVF" the target old.KVF exists and the answer is queued; for "new"
        // the answer is nullopt and the target does not exist.
        SaveAs(QString::fromLatin1(c.chosen), QStringLiteral("new key"), c.answer);

        if (c.answer) {
            ASSERT_EQ(m_messages.asked.size(), 1u);
            // The question names the full path with the extension added, even when only "old" was
            // typed.
            EXPECT_EQ(m_messages.asked[0].text, QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                                    .arg(PathOf(QStringLiteral("old.KVF"))));
            EXPECT_EQ(m_messages.asked[0].caption, QStringLiteral("Confirm Save As"));
            EXPECT_FALSE(m_messages.asked[0].withCancel);
        } else {
            EXPECT_TRUE(m_messages.asked.empty());
        }
        // Compares bytes, so any rewrite of old.KVF counts as not kept.
        const bool oldKept = ReadAll(PathOf(QStringLiteral("old.KVF"))) == oldVault;
        if (c.replaced) {
            EXPECT_EQ(m_statuses, QStringList{QStringLiteral("List Saved")});
            // Only the "new" case keeps old.KVF; a Yes for "old" or "old.KVF" rewrites it.
            EXPECT_EQ(oldKept, QString::fromLatin1(c.chosen) == QStringLiteral("new"));
        } else {
            EXPECT_TRUE(oldKept);
            EXPECT_TRUE(m_statuses.isEmpty());
            // A declined replace must end before the key prompt.
            EXPECT_TRUE(m_prompter.asked.empty()) << "no key asked for a Save the user declined";
            // The two key answers SaveAs queued were never used; dropping them keeps the next
            // case's answers aligned.
            m_prompter.answers.clear();
        }
    }
}

// --- The name Save writes -------------------------------------------------------------------------

struct NameCase
{
    // Name used for the test and in failure output.
    const char* name;
    // Name as typed in the save dialog.
    QString chosen;
    // Name of the one file that must appear.
    QString written;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveName : public VaultCommandsTest, public ::testing::WithParamInterface<NameCase>
{
};

// SaveAs queues no replace answer here since each test starts with an empty directory.
TEST_P(SaveName, AddsTheExtensionOnlyWhenMissing)
{
    SaveAs(GetParam().chosen, QStringLiteral("k"));
    EXPECT_EQ(FilesInDir(), QStringList{GetParam().written});
}

// InsideName and LongerExtension show that only an exact trailing ".kvf", in any letter case,
// counts as the extension.
INSTANTIATE_TEST_SUITE_P(VaultCommands, SaveName,
                         ::testing::Values(NameCase{"Bare", "v", "v.KVF"}, NameCase{"Upper", "v.KVF", "v.KVF"},
                                           NameCase{"Lower", "v.kvf", "v.kvf"}, NameCase{"Mixed", "v.Kvf", "v.Kvf"},
                                           NameCase{"InsideName", "v.kvf.bak", "v.kvf.bak.KVF"},
                                           NameCase{"LongerExtension", "v.kvfx", "v.kvfx.KVF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no answers queued both dialogs give no file, but each still records the filter it was
// shown.
TEST_F(VaultCommandsTest, DialogFilterMatchesTheExtensionInAnyCase)
{
    Save(false);
    Load(false);
    // One filter from the save dialog and one from the open dialog.
    ASSERT_EQ(m_dialogs.filters.size(), 2);
    for (const QString& filter : m_dialogs.filters) {
        // Captures the text inside the final parentheses: a filter like "Name (*.a *.b)" yields
        // "*.a *.b".
        const auto found = QRegularExpression(QStringLiteral(R"(\((.*)\)$)")).match(filter);
        ASSERT_TRUE(found.hasMatch()) << filter.toStdString();
        // Patterns are separated by spaces; empty parts from repeated spaces are skipped.
        const QStringList patterns = found.captured(1).split(u' ', Qt::SkipEmptyParts);
        const auto matches = [&](const QString& name) {
            for (const QString& pattern : patterns) {
                // wildcardToRegularExpression anchors the whole name and the match is
                // case-sensitive, so the patterns must cover every letter case such as a.kVf
                // themselves.
                if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                        .match(name)
                        .hasMatch()) {
                    return true;
                }
            }
            return false;
        };
        for (const char* name : {"a.KVF", "a.kvf", "a.Kvf", "a.kVf"}) {
            EXPECT_TRUE(matches(QString::fromLatin1(name))) << name;
        }
        // a.kvf.txt fails because the anchored pattern must end the name; "kvf" has no dot at all.
        for (const char* name : {"a.txt", "a.kvf.txt", "kvf"}) {
            EXPECT_FALSE(matches(QString::fromLatin1(name))) << name;
        }
    }
}

// --- Texts a vault cannot hold are refused, nothing is written ------------------------------------

struct RefusedTextCase
{
    // Name used for the test and in failure output.
    const char* name;
    // Rows filled before the Save.
    Lists lists;
    // Key given through the keyboard or the prompt, depending on fromKeyboard.
    QString key;
    bool fromKeyboard;
    // Text the thrown error must contain.
    QString messagePart;
};

// Prints only the case name on failure.
void PrintTo(const RefusedTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedText : public VaultCommandsTest, public ::testing::WithParamInterface<RefusedTextCase>
{
};

// The Save must throw VaultError naming the offending character, writing nothing and showing no
// status.
TEST_P(RefusedText, SaveThrowsNamingTheCharacter)
{
    const RefusedTextCase& c = GetParam();
    Fill(c.lists);
    m_dialogs.saveAnswers.emplace_back(PathOf(QStringLiteral("v")));
    // Both key sources are set; KeyboardKeyMode decides which one the Save uses.
    m_keyboardText = c.key;
    m_prompter.Answer(c.key);
    // Returning normally is a failure; only a VaultError with the expected text passes.
    try {
        Save(c.fromKeyboard);
        ADD_FAILURE() << "Save accepted a text it cannot store";
    } catch (const VaultError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.messagePart)) << e.what();
    }
    // Nothing is written, not even a temporary file.
    EXPECT_TRUE(FilesInDir().isEmpty());
    EXPECT_TRUE(m_statuses.isEmpty());
}

// Messages name the character in quotes with its U+ code; for record texts they also give the
// 1-based record and the field, e.g. "Note 2" for the second note row.
INSTANTIATE_TEST_SUITE_P(
    VaultCommands, RefusedText,
    ::testing::Values(RefusedTextCase{"KeyOutsideCodePage", kSample, "pass\u03A9", false, "\u03A9\" (U+03A9)"},
                      RefusedTextCase{"KeyboardKeyOutsideCodePage", kSample, "\u2603", true, "\u2603\" (U+2603)"},
                      RefusedTextCase{"PasswordOutsideCodePage", Lists{{{"Web", "anna", "\u20AC\u0436"}}, {}, {}}, "k",
                                      false, "Account 1, password: The character \"\u0436\" (U+0436)"},
                      RefusedTextCase{"NoteWithLineBreak", Lists{{}, {}, {{"ok", "1"}, {"two\nlines", "2"}}}, "k",
                                      false, "Note 2, text: A line break (U+000A)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A key outside Windows-1252 makes Load throw, not return InvalidKey, and the rows on screen stay.
TEST_F(VaultCommandsTest, LoadRefusesKeyOutsideCodePageAndKeepsRows)
{
    WriteEncryptedVault(PathOf(QStringLiteral("v.KVF")));
    Fill(kOnScreen);
    m_dialogs.openAnswers.emplace_back(PathOf(QStringLiteral("v.KVF")));
    m_prompter.Answer(QStringLiteral("\u4E2D"));
    EXPECT_THROW(Load(false), VaultError);
    EXPECT_EQ(Contents(), kOnScreen);
    EXPECT_TRUE(m_statuses.isEmpty());
}

// --- Failures to read or write --------------------------------------------------------------------

// Lowers the largest file this process may write; restores it (and SIGXFSZ) on scope exit.
class FileSizeLimit
{
public:
    // Saves the current limits first so the destructor can restore them exactly.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit changes; the hard limit is kept so the old value can be restored.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the handler, the reverse order of the constructor.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Not copyable, so the limits are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // Limits in force before the constructor ran.
    rlimit m_old{};
    // Handler SIGXFSZ had before, put back by the destructor.
    void (*m_oldHandler)(int) = nullptr;
};

// A write that fails half-way must throw, leave the previous vault byte for byte and leave no
// temporary behind.
TEST_F(VaultCommandsTest, FailedSaveKeepsThePreviousVault)
{
    // A full disk (here: a file size limit, which also holds for root) half-way through the write.
    Fill(kSample);
    SaveAs(QStringLiteral("v"), QStringLiteral("old key"));
    const QByteArray oldVault = ReadAll(PathOf(QStringLiteral("v.KVF")));
    Rows many;
    // 2000 accounts make the new vault far larger than the old one, so it cannot fit within the
    // old file's size.
    for (int i = 0; i < 2000; ++i) {
        many.push_back({QStringLiteral("type%1").arg(i), QStringLiteral("user"), QStringLiteral("password")});
    }
    Fill(Lists{many, {}, {}});
    ResetRecords();
    {
        // The limit equals the old vault's size and ends with the inner block, so the reads and
        // load below run without it.
        const FileSizeLimit limit(static_cast<rlim_t>(oldVault.size()));
        try {
            SaveAs(QStringLiteral("v"), QStringLiteral("new key"));
            ADD_FAILURE() << "Save reported no error";
        } catch (const VaultError& e) {
            // The error names the final vault path, not a temporary name.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("Cannot create file \"%1\". ").arg(PathOf(QStringLiteral("v.KVF")))))
                << e.what();
        }
    }
    // The old bytes survive, so the write could not have gone into the vault file itself.
    EXPECT_EQ(ReadAll(PathOf(QStringLiteral("v.KVF"))), oldVault);
    EXPECT_EQ(FilesInDir(), QStringList{QStringLiteral("v.KVF")}); // no temporary left behind
    EXPECT_TRUE(m_statuses.isEmpty());

    // And the old vault still opens with its key.
    m_dialogs.openAnswers.emplace_back(PathOf(QStringLiteral("v.KVF")));
    m_prompter.Answer(QStringLiteral("old key"));
    // Opening with the old key still gives back kSample, proving the file is whole.
    EXPECT_EQ(Load(false), LoadOutcome::Loaded);
    EXPECT_EQ(Contents(), kSample);
}

// The dialog names a file in a folder that does not exist; the Save must throw with "Cannot create
// file" and set no status.
TEST_F(VaultCommandsTest, SaveIntoMissingFolderThrows)
{
    m_dialogs.saveAnswers.emplace_back(PathOf(QStringLiteral("missing/v")));
    // Key and confirmation, so the Save reaches the write step.
    m_prompter.Answer(QStringLiteral("k")).Answer(QStringLiteral("k"));
    try {
        Save(false);
        ADD_FAILURE() << "Save reported no error";
    } catch (const VaultError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Cannot create file \""))) << e.what();
    }
    EXPECT_TRUE(m_statuses.isEmpty());
}

// A FIFO without a writer would hang an ordinary open and /dev/zero would be read until memory runs out: both
// are refused at once (ctest's time limit catches a hang), before the key is asked.
TEST_F(VaultCommandsTest, UnreadableFileThrowsBeforeAskingTheKey)
{
    Fill(kOnScreen);
    const QString fifo = PathOf(QStringLiteral("pipe.KVF"));
    // A FIFO with read and write rights for the owner only, and no writer attached.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A missing file, a FIFO, a device and a directory; reason is checked exactly only where it is
    // not empty.
    const struct
    {
        QString path;
        QString reason; // empty: whatever the system says
    } files[] = {
        {PathOf(QStringLiteral("nowhere.KVF")), QString()},
        {fifo, QStringLiteral("It is not a regular file")},
        {QStringLiteral("/dev/zero"), QStringLiteral("It is not a regular file")},
        {m_dir.path(), QString()},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path.toStdString());
        // Each file goes through both the dialog load and the start-up load, eight loads in all.
        const std::vector<std::function<void()>> loads = {
            [&] {
                m_dialogs.openAnswers.emplace_back(file.path);
                Load(false);
            },
            [&] { StartupLoad(file.path); },
        };
        for (const auto& load : loads) {
            // A load that returns at all is a failure; every route must throw VaultError.
            try {
                load();
                ADD_FAILURE() << "loaded";
            } catch (const VaultError& e) {
                const QString text = QString::fromUtf8(e.what());
                const QString start = QStringLiteral("Cannot open file \"%1\". ").arg(file.path);
                // Some reason must follow the prefix, even where the exact text comes from the
                // system.
                EXPECT_TRUE(text.startsWith(start) && text.size() > start.size()) << e.what();
                if (!file.reason.isEmpty()) {
                    EXPECT_EQ(text, start + file.reason);
                }
            }
        }
    }
    // No key prompt in any of the eight loads: each file is refused before the key is asked.
    EXPECT_TRUE(m_prompter.asked.empty());
    EXPECT_EQ(Contents(), kOnScreen);
    EXPECT_TRUE(m_statuses.isEmpty());
    // None of the failed loads checked reminders.
    EXPECT_EQ(m_dueNoteChecks, 0);
}

// --- Damaged vaults -------------------------------------------------------------------------------

const QString kFixtureKey = QStringLiteral("Schl\u00FCssel\u20AC");

// Builds a path to a fixture file from the compile-time fixtures directory.
QString FixturePath(const char* file)
{
    return QStringLiteral(KVF_VAULT_FIXTURES "/%1").arg(QString::fromLatin1(file));
}

struct DamagedCase
{
    // Fixture file name.
    const char* file;
    // Damage description the question must contain.
    const char* lines;  // as the question names them
    // Record counts the question announces and the accepted load must match.
    const char* counts; // what would be loaded
    // Exact rows expected, where the fixture's content is known in full.
    std::optional<Lists> exactly;
};

// Each fixture opens with kFixtureKey; the line numbers and counts are what the load reports and
// must match the question text.
const DamagedCase kDamaged[] = {
    {"damaged.KVF", "2 lines may be damaged (lines 4, 5)", "4 accounts, 1 bookmark, 2 notes", std::nullopt},
    {"damaged_base64.KVF", "1 line may be damaged (line 2)", "3 accounts, 1 bookmark, 2 notes", std::nullopt},
    {"damaged_notes_marker.KVF", "1 line may be damaged (line 7)", "3 accounts, 4 bookmarks, 0 notes", std::nullopt},
    {"truncated.KVF", "1 line may be damaged (line 6)", "3 accounts, 1 bookmark, 0 notes", std::nullopt},
    // Its last line lost its padding: every record comes back exactly.
    {"odd_unpadded.KVF", "1 line may be damaged (line 6)", "1 account, 1 bookmark, 1 note",
     Lists{{{"Mail", "bob", "Hunter21"}}, {{"https://example.net", "Work"}}, {{"Zahnarzt", "03/04/2027"}}}},
};

// For each damaged fixture: first Cancel, then accept, then check that closing asks before the
// loaded rows are lost.
TEST_F(VaultCommandsTest, DamagedVaultIsLoadedOnlyWhenTheUserAgrees)
{
    for (const DamagedCase& c : kDamaged) {
        SCOPED_TRACE(c.file);
        Fill(kOnScreen);
        ResetRecords();
        // Cleared once per fixture, so two choices accumulate over the Cancel and the accepted
        // load.
        m_messages.choices.clear();

        // Cancel: the question names the damage and what would be loaded, and nothing on screen changes.
        m_dialogs.openAnswers.emplace_back(FixturePath(c.file));
        m_prompter.Answer(kFixtureKey);
        m_messages.choiceAnswers = {false};
        // Refusing to load damaged content ends Cancelled, not InvalidKey.
        EXPECT_EQ(Load(false), LoadOutcome::Cancelled);
        ASSERT_EQ(m_messages.choices.size(), 1u);
        const auto& question = m_messages.choices[0];
        EXPECT_TRUE(question.text.contains(QString::fromLatin1(c.lines))) << question.text.toStdString();
        EXPECT_TRUE(question.text.contains(QStringLiteral("What can be read: %1.").arg(QString::fromLatin1(c.counts))))
            << question.text.toStdString();
        EXPECT_TRUE(question.text.contains(FixturePath(c.file))) << question.text.toStdString();
        EXPECT_EQ(question.acceptText, QStringLiteral("Load what can be read"));
        EXPECT_EQ(question.rejectText, QStringLiteral("Cancel"));
        EXPECT_EQ(Contents(), kOnScreen);
        EXPECT_TRUE(m_statuses.isEmpty());
        EXPECT_EQ(m_dueNoteChecks, 0) << "no reminders for the notes a cancelled load left on screen";

        // Load what can be read: the readable records replace the lists, which now count as changed.
        m_dialogs.openAnswers.emplace_back(FixturePath(c.file));
        m_prompter.Answer(kFixtureKey);
        m_messages.choiceAnswers = {true};
        EXPECT_EQ(Load(false), LoadOutcome::Loaded);
        // Two choices: the one from the Cancel above and this one.
        EXPECT_EQ(m_messages.choices.size(), 2u);
        const Lists loaded = Contents();
        // Builds "1 bookmark" or "0 notes": the "s" is added for every count except 1.
        const auto count = [](std::size_t n, const char* what) {
            return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(what)).arg(n == 1 ? "" : "s");
        };
        EXPECT_EQ(count(loaded.accounts.size(), "account") + ", " + count(loaded.bookmarks.size(), "bookmark") + ", " +
                      count(loaded.notes.size(), "note"),
                  QString::fromLatin1(c.counts));
        if (c.exactly) {
            EXPECT_EQ(loaded, *c.exactly);
        }
        EXPECT_EQ(m_statuses, QStringList{QStringLiteral("List Loaded")});
        EXPECT_EQ(m_dueNoteChecks, 1);
        m_messages.asked.clear();
        m_messages.answers = {kvf::platform::Answer::Cancel};
        // With Cancel queued, MayClose returns false; the loaded rows count as changed, so the
        // close question is asked.
        EXPECT_FALSE(m_commands->MayClose()) << "closing must ask before the damaged file is lost";
        EXPECT_EQ(m_messages.asked.size(), 1u);
    }
}

// Uses the last fixture, the only one whose exact rows are known, so the appended result can be
// compared.
TEST_F(VaultCommandsTest, DamagedVaultAtStartUpIsAskedAboutAndCancelLoadsNothing)
{
    const DamagedCase& c = kDamaged[std::size(kDamaged) - 1];
    ASSERT_TRUE(c.exactly);
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        Fill(kOnScreen);
        ResetRecords();
        m_messages.choices.clear();
        m_prompter.Answer(kFixtureKey);
        m_messages.choiceAnswers = {agree};
        // Agreeing loads the readable rows; refusing ends Cancelled.
        EXPECT_EQ(StartupLoad(FixturePath(c.file)), agree ? LoadOutcome::Loaded : LoadOutcome::Cancelled);
        // The damage question is asked exactly once in either case.
        ASSERT_EQ(m_messages.choices.size(), 1u);
        EXPECT_TRUE(m_messages.choices[0].text.contains(QString::fromLatin1(c.lines)));
        // Only when agreed are the rows appended after kOnScreen with one status and one reminder
        // check.
        ExpectStartupLoaded(agree ? &*c.exactly : nullptr);
    }
}

// A wrong key finds no vault at all in a damaged file, and a clean vault loads without a question.
TEST_F(VaultCommandsTest, CleanVaultAndWrongKeyAskNothing)
{
    // A wrong key on a damaged file reports InvalidKey from both load routes, without the damage
    // choice.
    Fill(kOnScreen);
    m_dialogs.openAnswers.emplace_back(FixturePath("damaged.KVF"));
    m_prompter.Answer(QStringLiteral("wrong"));
    EXPECT_EQ(Load(false), LoadOutcome::InvalidKey);
    EXPECT_EQ(Contents(), kOnScreen);

    // The start-up load needs only the key; its path comes from the argument.
    m_prompter.Answer(QStringLiteral("wrong"));
    EXPECT_EQ(StartupLoad(FixturePath("damaged.KVF")), LoadOutcome::InvalidKey);
    EXPECT_EQ(Contents(), kOnScreen);

    m_dialogs.openAnswers.emplace_back(FixturePath("example.KVF"));
    m_prompter.Answer(kFixtureKey);
    // A clean vault loads without a choice and leaves the close question unasked.
    EXPECT_EQ(Load(false), LoadOutcome::Loaded);
    EXPECT_EQ(Contents(), kFixtureRecords);
    EXPECT_TRUE(m_messages.choices.empty());
    // MayClose returns true with no question, since the loaded rows count as unchanged.
    EXPECT_TRUE(m_commands->MayClose()) << "a clean load leaves nothing to save";
    EXPECT_TRUE(m_messages.asked.empty());
}

// --- The start-up load of "kvf /r FILE" -----------------------------------------------------------

struct StartupCase
{
    // Name used for the test and in failure output.
    const char* name;
    // Key typed at the prompt; nullopt cancels it.
    std::optional<QString> promptAnswer;
    // Outcome the start-up load must return.
    LoadOutcome outcome;
};

void PrintTo(const StartupCase& c, std::ostream* os)
{
    *os << c.name;
}

class Startup : public VaultCommandsTest, public ::testing::WithParamInterface<StartupCase>
{
};

// The start-up load asks the key once through the prompt, uses no dialog and no keyboard, and
// appends only on success.
TEST_P(Startup, AsksTheKeyAndAppendsOnlyWhenAVaultIsFound)
{
    const StartupCase& c = GetParam();
    Fill(kSample);
    // start.KVF holds kSample under "right key".
    SaveAs(QStringLiteral("start"), QStringLiteral("right key"));
    Fill(kOnScreen); // a start after a failed one may find rows already there
    ResetRecords();

    if (c.promptAnswer) {
        m_prompter.Answer(*c.promptAnswer);
    } else {
        // At start-up a cancelled prompt gives InvalidKey, where a dialog Load of an encrypted
        // vault returns Cancelled.
        m_prompter.Cancel();
    }
    EXPECT_EQ(StartupLoad(PathOf(QStringLiteral("start.KVF"))), c.outcome);

    ASSERT_EQ(m_prompter.asked.size(), 1u);
    // The prompt is masked, captioned KEY and starts empty.
    EXPECT_TRUE(m_prompter.asked[0].masked);
    EXPECT_EQ(m_prompter.asked[0].caption, kKeyCaption);
    EXPECT_EQ(m_prompter.asked[0].initial, QString());
    // No file dialog is shown; the path comes from the shared state.
    EXPECT_TRUE(m_dialogs.filters.isEmpty());
    // No keyboard text is read by the start-up load.
    EXPECT_EQ(m_keyboardReads, 0);
    // kSample appended after kOnScreen on success; nothing changed otherwise.
    ExpectStartupLoaded(c.outcome == LoadOutcome::Loaded ? &kSample : nullptr);
}

INSTANTIATE_TEST_SUITE_P(VaultCommands, Startup,
                         ::testing::Values(StartupCase{"RightKey", QStringLiteral("right key"), LoadOutcome::Loaded},
                                           StartupCase{"WrongKey", QStringLiteral("wrong"), LoadOutcome::InvalidKey},
                                           StartupCase{"PromptCancelled", std::nullopt, LoadOutcome::InvalidKey}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// --- Closing with unsaved records -----------------------------------------------------------------

namespace {

struct CloseCase
{
    // Name used for the test and in failure output.
    const char* name;
    std::function<void(VaultCommandsTest&)> change; // what happens after the vault was loaded
    // Whether MayClose must ask to save.
    bool asks;
};

// Prints only the case name on failure.
void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class CloseQuestion : public VaultCommandsTest, public ::testing::WithParamInterface<CloseCase>
{
};

// Loads a saved vault, applies the case's change, then checks whether MayClose asks; No is queued
// so it returns true either way.
TEST_P(CloseQuestion, AsksOnlyWhenRecordsChangedSinceTheLastLoadOrSave)
{
    // Saving kSample and loading it back over kOnScreen sets the reference the change is measured
    // against.
    Fill(kSample);
    SaveAs(QStringLiteral("v"), QStringLiteral("k"));
    Fill(kOnScreen);
    m_dialogs.openAnswers.emplace_back(PathOf(QStringLiteral("v.KVF")));
    m_prompter.Answer(QStringLiteral("k"));
    ASSERT_EQ(Load(false), LoadOutcome::Loaded);

    // The change may itself save or load, which updates that reference.
    GetParam().change(*this);
    m_messages.asked.clear(); // a Save's replace question is not the one under test
    // No closes without saving, so MayClose must return true whether it asked or not.
    m_messages.answers = {kvf::platform::Answer::No};
    EXPECT_TRUE(m_commands->MayClose());
    if (GetParam().asks) {
        ASSERT_EQ(m_messages.asked.size(), 1u);
        // The question offers Cancel as well as Yes and No.
        EXPECT_EQ(m_messages.asked[0].text, QStringLiteral("Save changes to the vault?"));
        EXPECT_TRUE(m_messages.asked[0].withCancel);
    } else {
        EXPECT_TRUE(m_messages.asked.empty());
    }
}

// EditedToTheSameText and EmptyListCleared show that rows are compared by content, not by edit
// events; a failed load keeps the change, while a successful save or load clears it.
INSTANTIATE_TEST_SUITE_P(
    VaultCommands, CloseQuestion,
    ::testing::Values(CloseCase{"Unchanged", [](VaultCommandsTest&) {}, false},
                      CloseCase{"RowAdded",
                                [](VaultCommandsTest& t) {
                                    // The tree owns the new row.
                                    t.m_notes.addTopLevelItem(new QTreeWidgetItem({"n", "d"}));
                                },
                                true},
                      CloseCase{"FieldEdited",
                                [](VaultCommandsTest& t) { t.m_accounts.topLevelItem(0)->setText(2, "new"); }, true},
                      CloseCase{"EditedToTheSameText",
                                [](VaultCommandsTest& t) {
                                    QTreeWidgetItem* row = t.m_accounts.topLevelItem(0);
                                    // Setting a cell to its own text counts as no change.
                                    row->setText(1, row->text(1));
                                },
                                false},
                      CloseCase{"RowRemoved", [](VaultCommandsTest& t) { delete t.m_bookmarks.topLevelItem(0); }, true},
                      CloseCase{"ListCleared", [](VaultCommandsTest& t) { t.m_accounts.clear(); }, true},
                      CloseCase{"EmptyListCleared",
                                [](VaultCommandsTest& t) {
                                    // The save records an empty accounts list, so clearing it
                                    // again changes nothing.
                                    t.m_accounts.clear();
                                    t.SaveAs(QStringLiteral("v"), QStringLiteral("k"));
                                    t.m_accounts.clear();
                                },
                                false},
                      CloseCase{"ChangedThenSaved",
                                [](VaultCommandsTest& t) {
                                    t.m_accounts.clear();
                                    t.SaveAs(QStringLiteral("v"), QStringLiteral("k"));
                                },
                                false},
                      CloseCase{"ChangedThenFailedLoad",
                                [](VaultCommandsTest& t) {
                                    t.m_accounts.clear();
                                    t.m_dialogs.openAnswers.emplace_back(t.PathOf(QStringLiteral("v.KVF")));
                                    t.m_prompter.Answer(QStringLiteral("wrong"));
                                    // A wrong key ends InvalidKey, and the cleared accounts still
                                    // count as unsaved.
                                    t.Load(false);
                                },
                                true},
                      CloseCase{"ChangedThenLoaded",
                                [](VaultCommandsTest& t) {
                                    t.m_accounts.clear();
                                    t.m_dialogs.openAnswers.emplace_back(t.PathOf(QStringLiteral("v.KVF")));
                                    t.m_prompter.Answer(QStringLiteral("k"));
                                    // The right key loads the file again, so the rows match the
                                    // vault and nothing is left to ask about.
                                    t.Load(false);
                                },
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each answer to the close question decides whether MayClose returns true and whether a vault is
// written.
TEST_F(VaultCommandsTest, CloseQuestionAnswers)
{
    using kvf::platform::Answer;
    const struct
    {
        const char* name;
        Answer answer;
        // True queues a save dialog answer and two keys; without them Yes leads to a Save
        // cancelled at its dialog.
        bool saveDialogAnswered; // Yes: the Save runs, or is cancelled at its dialog
        bool closes;
        bool saved;
    } cases[] = {
        {"No", Answer::No, false, true, false},
        {"Cancel", Answer::Cancel, false, false, false},
        {"YesSaves", Answer::Yes, true, true, true},
        {"YesButSaveCancelled", Answer::Yes, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every case with an empty directory.
        for (const QString& name : FilesInDir()) {
            QFile::remove(PathOf(name));
        }
        // Adds one row, so the records differ from the last load or save and the question is
        // asked.
        m_accounts.addTopLevelItem(new QTreeWidgetItem({"t", "u", "p"}));
        // Answer to the close question; pushed rather than assigned, so it follows anything still
        // queued.
        m_messages.answers.push_back(c.answer);
        if (c.saveDialogAnswered) {
            m_dialogs.saveAnswers.emplace_back(PathOf(QStringLiteral("closing")));
            m_prompter.Answer(QStringLiteral("k")).Answer(QStringLiteral("k"));
        }
        // No and a completed save close; Cancel and a save cancelled at its dialog keep the window
        // open.
        EXPECT_EQ(m_commands->MayClose(), c.closes);
        // Only YesSaves writes closing.KVF.
        EXPECT_EQ(FilesInDir(), c.saved ? QStringList{QStringLiteral("closing.KVF")} : QStringList{});
        // Asked again next time unless the records were saved.
        m_messages.asked.clear();
        // A second MayClose with No, to see whether the records still count as unsaved.
        m_messages.answers.push_back(Answer::No);
        m_commands->MayClose();
        // Only a completed save clears the changed state; every other answer leaves the question
        // to be asked again.
        EXPECT_EQ(m_messages.asked.size(), c.saved ? 0u : 1u);
        // Clears leftover answers and questions so the next case starts fresh.
        m_messages.answers.clear();
        m_messages.asked.clear();
    }
}

} // namespace
