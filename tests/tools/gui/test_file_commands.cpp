/*
 * Drives FileCommands against a QTreeWidget list, a scripted key prompter, a fake shell and fake
 * message boxes. The fixture itself is the command host and collects status texts. Each test drops
 * files as rows, makes a row current, queues answers and runs Encrypt or Decrypt. Run waits for
 * OperationEnded while Busy is true, since the work can outlive the call. Results are checked in
 * Container/Encrypted and Container/Decrypted, against fixture data and EncryptFile, and through
 * what the fakes recorded.
 */
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/FakeShell.h"
#include "platform/fake/ScriptedPrompter.h"
#include "tests/vault/TempDir.h"
#include "tools/FileContainer.h"
#include "tools/gui/FileCommands.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvf::test::DataFile;
using kvf::test::ReadAll;
using kvf::test::TempDir;
using kvf::test::WriteAll;
using kvf::tools::ContainerDirection;
using kvf::tools::FileCommands;

// The fixture files were made with this key. ü and € both exist in Windows-1252, so the key passes
// the check that refuses other characters.
const QString kFixtureKey = QStringLiteral("Schlüssel€"); // the fixtures' Windows-1252 key

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// The Files tab's commands over a list, in a program folder of their own with its container folders.
class FileCommandsTest : public ::testing::Test, public kvf::gui::CommandHost
{
protected:
    // Only the two container folders and the source folders a and b are made. The commands are
    // built last, over the program folder.
    void SetUp() override
    {
        fs::create_directories(m_program / "Container" / "Encrypted");
        fs::create_directories(m_program / "Container" / "Decrypted");
        fs::create_directories(m_files / "a");
        fs::create_directories(m_files / "b");
        // FileCommands is given the list by pointer and the fakes and host by reference.
        // m_commands is declared last, so it is destroyed before anything it uses.
        m_commands =
            std::make_unique<FileCommands>(&m_list, *this, m_prompter, m_shell, m_messages, Q(m_program.Path()));
    }

    fs::path Encrypted(const std::string& name) const { return m_program / "Container" / "Encrypted" / name; }
    fs::path Decrypted(const std::string& name) const { return m_program / "Container" / "Decrypted" / name; }

    std::vector<std::string> Entries(const fs::path& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        // Sorting makes the comparisons independent of the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Drops one file, selects its row and runs the command with the key (twice for Encrypt), waiting until it
    // has ended. An existing output is replaced.
    void RunOn(const fs::path& file, ContainerDirection direction, const QString& key = kFixtureKey)
    {
        m_commands->Drop({Q(file)});
        // Drop appends, so the file just dropped is the last row.
        m_list.setCurrentItem(m_list.topLevelItem(m_list.topLevelItemCount() - 1));
        m_prompter.Answer(key);
        if (direction == ContainerDirection::Encrypt) {
            m_prompter.Answer(key);
        }
        // Yes is queued in case an output of that name already exists.
        m_messages.answers = {kvf::platform::Answer::Yes};
        Run(direction);
    }

    void Run(ContainerDirection direction)
    {
        // The spy is created before the command runs, so a signal sent before the wait is still
        // counted.
        QSignalSpy ended(m_commands.get(), &FileCommands::OperationEnded);
        direction == ContainerDirection::Encrypt ? m_commands->Encrypt() : m_commands->Decrypt();
        // An operation that has already ended, or never started, leaves nothing to wait for.
        // Otherwise the wait lasts at most 60 seconds.
        if (m_commands->Busy()) {
            ASSERT_TRUE(ended.wait(60000)) << "the operation did not end";
        }
        EXPECT_FALSE(m_commands->Busy());
    }

    // Only status texts are recorded, and the other host calls are ignored here.
    void SetStatus(const QString& text) override { m_status << text; }
    void ShowPopup(const QString&, const QString&) override {}
    void ShowDueNotes() override {}
    QString KeyboardEntryText() const override { return {}; }

    // Returns an empty string when no status has been set yet.
    QString LastStatus() const { return m_status.isEmpty() ? QString() : m_status.back(); }

    TempDir m_program;
    TempDir m_files;
    QTreeWidget m_list;
    kvf::platform::fake::ScriptedPrompter m_prompter;
    kvf::platform::fake::FakeShell m_shell;
    kvf::platform::fake::FakeMessageBoxes m_messages;
    QStringList m_status;
    std::unique_ptr<FileCommands> m_commands;
};

TEST_F(FileCommandsTest, EncryptAndDecryptWriteTheContainerFormatIntoTheirFoldersAndOpenThem)
{
    const fs::path source = m_files / "a" / "report.bin";
    fs::copy_file(DataFile("container.plain"), source);

    RunOn(source, ContainerDirection::Encrypt);
    // The key masked and asked twice.
    ASSERT_EQ(m_prompter.asked.size(), 2u);
    const char* prompts[] = {"Enter The Key", "Confirm The Key"};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m_prompter.asked[i].caption, QStringLiteral("Key"));
        EXPECT_EQ(m_prompter.asked[i].prompt, QString::fromLatin1(prompts[i]));
        EXPECT_EQ(m_prompter.asked[i].initial, QString());
        EXPECT_TRUE(m_prompter.asked[i].masked);
    }
    EXPECT_TRUE(m_messages.asked.empty()) << "no output to replace";
    // Encrypting the plain fixture with kFixtureKey must reproduce the encrypted fixture byte for
    // byte, so the same input and key give the same output.
    EXPECT_EQ(ReadAll(Encrypted("report.bin")), ReadAll(DataFile("container.encrypted")));
    EXPECT_EQ(LastStatus(), QStringLiteral("File Encrypted"));
    EXPECT_TRUE(m_status.front().startsWith(QStringLiteral("Encrypting "))) << m_status.front().toStdString();
    // On success the shell opens the output folder, not the output file.
    EXPECT_EQ(m_shell.opened, QStringList{Q(m_program / "Container" / "Encrypted")});
    // The source file is left unchanged.
    EXPECT_EQ(ReadAll(source), ReadAll(DataFile("container.plain")));

    // The encrypted file, dropped back and decrypted with the same key (asked once), gives the original again.
    RunOn(Encrypted("report.bin"), ContainerDirection::Decrypt);
    ASSERT_EQ(m_prompter.asked.size(), 3u);
    EXPECT_TRUE(m_prompter.asked[2].masked);
    EXPECT_EQ(ReadAll(Decrypted("report.bin")), ReadAll(DataFile("container.plain")));
    EXPECT_EQ(LastStatus(), QStringLiteral("File Decrypted"));
    EXPECT_EQ(m_shell.opened.back(), Q(m_program / "Container" / "Decrypted"));
    // Decrypting leaves the encrypted file in place, so each folder holds exactly one report.bin.
    EXPECT_EQ(Entries(m_program / "Container" / "Encrypted"), std::vector<std::string>{"report.bin"});
    EXPECT_EQ(Entries(m_program / "Container" / "Decrypted"), std::vector<std::string>{"report.bin"});
}

TEST_F(FileCommandsTest, EmptyFilesEmptyKeysAndSameNamesFromTwoFolders)
{
    WriteAll(m_files / "a" / "empty", "");
    RunOn(m_files / "a" / "empty", ContainerDirection::Encrypt, QString());
    EXPECT_EQ(LastStatus(), QStringLiteral("File Encrypted"));
    EXPECT_TRUE(fs::exists(Encrypted("empty")));
    // An empty input gives an empty output.
    EXPECT_EQ(fs::file_size(Encrypted("empty")), 0u);

    // An empty key is a key like any other; the second file of one name replaces the first.
    WriteAll(m_files / "a" / "same.txt", "first file, from folder a");
    WriteAll(m_files / "b" / "same.txt", "second file, from folder b, longer");
    RunOn(m_files / "a" / "same.txt", ContainerDirection::Encrypt, QString());
    RunOn(m_files / "b" / "same.txt", ContainerDirection::Encrypt, QString());
    EXPECT_EQ(LastStatus(), QStringLiteral("File Encrypted"));
    const TempDir check;
    // The expected bytes come from EncryptFile with an empty key, which matches the QString()
    // typed into the command.
    kvf::tools::EncryptFile(m_files / "b" / "same.txt", check / "expected", "");
    EXPECT_EQ(ReadAll(Encrypted("same.txt")), ReadAll(check / "expected"));
    // Only the file name is kept in the output path, so folder b's same.txt replaced folder a's.
    EXPECT_EQ(Entries(m_program / "Container" / "Encrypted"), (std::vector<std::string>{"empty", "same.txt"}));

    // A wrong key is not detected: same length, success text.
    RunOn(Encrypted("same.txt"), ContainerDirection::Decrypt, QStringLiteral("not the key"));
    EXPECT_EQ(LastStatus(), QStringLiteral("File Decrypted"));
    // The output has the plaintext's length, the same as with the right key.
    EXPECT_EQ(fs::file_size(Decrypted("same.txt")), fs::file_size(m_files / "b" / "same.txt"));
}

TEST_F(FileCommandsTest, TwoDifferentKeysOrNoToReplacingWriteNothing)
{
    WriteAll(m_files / "a" / "plain", "text");
    WriteAll(Decrypted("earlier"), "an earlier result");
    WriteAll(m_files / "b" / "earlier", "something else");
    // Row 0 is a plain file. Row 1 is b/earlier, whose output name matches the existing
    // Decrypted/earlier.
    m_commands->Drop({Q(m_files / "a" / "plain"), Q(m_files / "b" / "earlier")});

    m_list.setCurrentItem(m_list.topLevelItem(0));
    // The two keys differ only in 'o' against '0'.
    m_prompter.Answer(QStringLiteral("key one")).Answer(QStringLiteral("key 0ne"));
    m_commands->Encrypt();
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("The two keys differ. Nothing was written."));
    // The mismatch stops the command before any work starts, so it is not busy and writes nothing.
    EXPECT_FALSE(m_commands->Busy());
    EXPECT_TRUE(Entries(m_program / "Container" / "Encrypted").empty());
    m_prompter.Answer(QStringLiteral("key")).Cancel(); // Cancel at the second key
    m_commands->Encrypt();
    // Four prompts in all: two for the differing keys and two for the attempt cancelled at the
    // second key.
    EXPECT_EQ(m_prompter.asked.size(), 4u);
    EXPECT_TRUE(Entries(m_program / "Container" / "Encrypted").empty());

    // An output of that name exists: asked first; No asks no key and keeps it.
    m_list.setCurrentItem(m_list.topLevelItem(1));
    // The replace question comes first. No Yes is queued, and the prompt count staying at 4 shows
    // that no key was asked after the refusal.
    m_commands->Decrypt();
    ASSERT_EQ(m_messages.asked.size(), 1u);
    EXPECT_EQ(m_messages.asked[0].text,
              QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(Q(Decrypted("earlier"))));
    EXPECT_EQ(m_prompter.asked.size(), 4u);
    EXPECT_EQ(ReadAll(Decrypted("earlier")), "an earlier result");
    EXPECT_TRUE(m_status.isEmpty());
    EXPECT_TRUE(m_shell.opened.isEmpty());
}

TEST_F(FileCommandsTest, FailuresShowTheErrorTextAndLeaveEveryFileAsItWas)
{
    const std::string original = ReadAll(DataFile("container.plain"));
    WriteAll(Encrypted("in-enc"), original);
    WriteAll(Decrypted("in-dec"), original);
    WriteAll(Decrypted("earlier"), "an earlier result");
    // Other names for the files inside the container folders: a hard link and a symbolic link.
    fs::create_hard_link(Encrypted("in-enc"), m_files / "a" / "in-enc");
    fs::create_symlink(Decrypted("in-dec"), m_files / "b" / "in-dec");
    // Through a linked folder, the same file under its own name.
    fs::create_directory_symlink(m_program / "Container" / "Encrypted", m_files / "linked");

    const struct
    {
        // Used as the SCOPED_TRACE label, so a failure names the case.
        const char* what;
        fs::path source;
        ContainerDirection direction;
        std::string cause; // as kvf-cli names it
    } cases[] = {
        {"the source is the destination", Encrypted("in-enc"), ContainerDirection::Encrypt,
         "Cannot create file \"" + Encrypted("in-enc").string() + "\". It is the source file itself"},
        {"the source is the destination", Decrypted("in-dec"), ContainerDirection::Decrypt,
         "Cannot create file \"" + Decrypted("in-dec").string() + "\". It is the source file itself"},
        {"a hard link to the destination", m_files / "a" / "in-enc", ContainerDirection::Encrypt,
         "Cannot create file \"" + Encrypted("in-enc").string() + "\". It is the source file itself"},
        {"a symbolic link to the destination", m_files / "b" / "in-dec", ContainerDirection::Decrypt,
         "Cannot create file \"" + Decrypted("in-dec").string() + "\". It is the source file itself"},
        {"the destination through a linked folder", m_files / "linked" / "in-enc", ContainerDirection::Encrypt,
         "Cannot create file \"" + Encrypted("in-enc").string() + "\". It is the source file itself"},
        {"a file deleted after the drop", m_files / "a" / "gone", ContainerDirection::Decrypt,
         "Cannot open file \"" + (m_files / "a" / "gone").string() + "\". No such file or directory"},
        {"a folder", m_files / "b", ContainerDirection::Encrypt,
         "Cannot open file \"" + (m_files / "b").string() + "\". Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_shell.opened.clear();
        // RunOn queues Yes to the replace question. The same-file cases must fail even so, and
        // every existing file must keep its content.
        RunOn(c.source, c.direction);
        EXPECT_EQ(LastStatus(), (c.direction == ContainerDirection::Encrypt ? QStringLiteral("Error Encrypting: ")
                                                                            : QStringLiteral("Error Decrypting: ")) +
                                    QString::fromStdString(c.cause));
        EXPECT_TRUE(m_shell.opened.isEmpty());
        // After each case every existing file keeps its bytes, and neither folder gains an extra
        // or partial file.
        EXPECT_EQ(ReadAll(Encrypted("in-enc")), original);
        EXPECT_EQ(ReadAll(Decrypted("in-dec")), original);
        EXPECT_EQ(ReadAll(Decrypted("earlier")), "an earlier result");
        EXPECT_EQ(Entries(m_program / "Container" / "Encrypted"), std::vector<std::string>{"in-enc"});
        EXPECT_EQ(Entries(m_program / "Container" / "Decrypted"), (std::vector<std::string>{"earlier", "in-dec"}));
    }
    // Every case appended one row and no failure removed it, so the row count equals the number of
    // cases.
    EXPECT_EQ(m_list.topLevelItemCount(), static_cast<int>(std::size(cases)));

    // The Encrypted folder removed while the program runs.
    fs::remove_all(m_program / "Container" / "Encrypted");
    WriteAll(m_files / "a" / "plain", "text");
    RunOn(m_files / "a" / "plain", ContainerDirection::Encrypt);
    EXPECT_EQ(LastStatus(), QStringLiteral("Error Encrypting: Cannot create file \"%1\". No such file or directory")
                                .arg(QString::fromStdString(Encrypted("plain").string())));
    // The command reports the missing folder and does not recreate it.
    EXPECT_FALSE(fs::exists(m_program / "Container" / "Encrypted"));
}

TEST_F(FileCommandsTest, AKeyOutsideWindows1252IsRefusedByNameBeforeAnythingIsWritten)
{
    WriteAll(m_files / "a" / "plain", "text");
    m_commands->Drop({Q(m_files / "a" / "plain")});
    m_list.setCurrentItem(m_list.topLevelItem(0));
    // Ω (U+03A9) is not in Windows-1252.
    m_prompter.Answer(QStringLiteral("key\u03A9x"));
    // The refusal leaves Encrypt as a ContainerKeyError exception. Its text must equal KeyRefusal
    // for that character and name it in quotes and in U+ form.
    try {
        m_commands->Encrypt();
        FAIL() << "the key was taken";
    } catch (const kvf::tools::ContainerKeyError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), FileCommands::KeyRefusal(U'\u03A9'));
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("\"\u03A9\" (U+03A9)")));
    }
    EXPECT_FALSE(m_commands->Busy());
    EXPECT_TRUE(m_status.isEmpty());
    EXPECT_TRUE(Entries(m_program / "Container" / "Encrypted").empty());
    EXPECT_TRUE(m_shell.opened.isEmpty());
}

TEST_F(FileCommandsTest, WithoutASelectionOrAfterCancelNothingHappens)
{
    WriteAll(m_files / "a" / "plain", "text");
    // Encrypt on an empty list and Decrypt with no current row both return without asking for a
    // key.
    m_commands->Encrypt(); // empty list
    m_commands->Drop({Q(m_files / "a" / "plain")});
    m_list.clearSelection();
    m_list.setCurrentItem(nullptr);
    m_commands->Decrypt(); // no row selected
    EXPECT_TRUE(m_prompter.asked.empty());

    m_list.setCurrentItem(m_list.topLevelItem(0));
    // Cancelling the first key prompt ends the command after one question, with no status and no
    // file.
    m_prompter.Cancel();
    m_commands->Encrypt();
    EXPECT_EQ(m_prompter.asked.size(), 1u);
    EXPECT_FALSE(m_commands->Busy());
    EXPECT_TRUE(m_status.isEmpty());
    EXPECT_TRUE(m_shell.opened.isEmpty());
    EXPECT_TRUE(Entries(m_program / "Container" / "Encrypted").empty());
}

TEST_F(FileCommandsTest, DropAppendsEveryNameAndRemoveTakesOnlyTheSelectedRow)
{
    WriteAll(m_files / "a" / "kept", "text");
    // Drop appends every name as given. It keeps the duplicate "/x/one" and accepts paths that do
    // not exist.
    m_commands->Drop({QStringLiteral("/x/one"), Q(m_files / "a" / "kept")});
    m_commands->Drop({QStringLiteral("/x/one"), QStringLiteral("/nowhere/three")});
    QStringList rows;
    for (int i = 0; i < m_list.topLevelItemCount(); ++i) {
        rows << m_list.topLevelItem(i)->text(0);
    }
    EXPECT_EQ(rows, (QStringList{QStringLiteral("/x/one"), Q(m_files / "a" / "kept"), QStringLiteral("/x/one"),
                                 QStringLiteral("/nowhere/three")}));

    m_list.clearSelection();
    m_list.setCurrentItem(nullptr);
    // With no current row, Remove takes nothing away.
    m_commands->Remove();
    EXPECT_EQ(m_list.topLevelItemCount(), 4);
    m_list.setCurrentItem(m_list.topLevelItem(1));
    m_commands->Remove();
    ASSERT_EQ(m_list.topLevelItemCount(), 3);
    // Removing row 1 moves the second "/x/one" up to index 1.
    EXPECT_EQ(m_list.topLevelItem(1)->text(0), QStringLiteral("/x/one"));
    EXPECT_EQ(ReadAll(m_files / "a" / "kept"), "text"); // the file itself stays
}

// Large enough to take a while; sparse, so it costs no disk.
fs::path SparseFile(const fs::path& path, std::uintmax_t size)
{
    // resize_file extends the empty file with zeros, which take no disk blocks on filesystems that
    // support sparse files.
    WriteAll(path, "");
    fs::resize_file(path, size);
    return path;
}

TEST_F(FileCommandsTest, RunsOffTheWindowsThreadOneOperationAtATime)
{
    // Each time a key is asked, this prompter records Busy and the last status through onAsk, then
    // answers with kFixtureKey.
    struct WatchingPrompter : kvf::platform::Prompter
    {
        std::function<void()> onAsk;
        bool PromptForText(const QString&, const QString&, QString& value, bool) override
        {
            onAsk();
            value = kFixtureKey;
            return true;
        }
    } prompter;
    FileCommands commands(&m_list, *this, prompter, m_shell, m_messages, Q(m_program.Path()));
    std::vector<std::pair<bool, QString>> asks; // busy and status when the key was asked
    prompter.onAsk = [&] { asks.emplace_back(commands.Busy(), LastStatus()); };
    // 16u << 20 is 16 MiB, which is large enough that the encryption is still running when Encrypt
    // returns.
    commands.Drop({Q(SparseFile(m_files / "a" / "big", 16u << 20)), Q(DataFile("container.encrypted"))});
    m_list.setCurrentItem(m_list.topLevelItem(0));

    QSignalSpy ended(&commands, &FileCommands::OperationEnded);
    commands.Encrypt();
    ASSERT_TRUE(commands.Busy());
    // Encrypt returns while the work goes on, and it has already shown 0%.
    EXPECT_EQ(m_status.back(), QStringLiteral("Encrypting 0%"));

    // The window's events go on meanwhile; a second command chosen now waits for the first to end.
    bool busyAtTick = false;
    // A zero-delay single shot runs once ended.wait spins the event loop. Busy must still be true
    // then, and Decrypt is requested during the first operation.
    QTimer::singleShot(0, &commands, [&] {
        busyAtTick = commands.Busy();
        m_list.setCurrentItem(m_list.topLevelItem(1));
        commands.Decrypt();
    });
    // The loop waits until two OperationEnded signals arrive, and it stops early if a 60-second
    // wait times out.
    while (ended.count() < 2 && ended.wait(60000)) {
    }
    ASSERT_EQ(ended.count(), 2);
    EXPECT_TRUE(busyAtTick);
    ASSERT_EQ(asks.size(), 3u); // Encrypt's key twice, Decrypt's once
    // asks[2] is Decrypt's key prompt. It came when the commands were not busy and after "File
    // Encrypted", so the second command started only after the first ended.
    EXPECT_FALSE(asks[2].first);
    EXPECT_EQ(asks[2].second, QStringLiteral("File Encrypted"));
    EXPECT_EQ(LastStatus(), QStringLiteral("File Decrypted"));
    EXPECT_EQ(fs::file_size(Encrypted("big")), 16u << 20);
    EXPECT_EQ(ReadAll(Decrypted("container.encrypted")), ReadAll(DataFile("container.plain")));

    // Progress in percent, never going back, before the final text.
    int last = -1;
    for (const QString& status : m_status) {
        if (status == QStringLiteral("File Encrypted")) {
            break;
        }
        ASSERT_TRUE(status.startsWith(QStringLiteral("Encrypting ")) && status.endsWith(u'%')) << status.toStdString();
        // "Encrypting " is 11 characters, so sliced(11) leaves the number and '%', and chopped(1)
        // drops the '%'. For example, "Encrypting 37%" gives "37%" and then 37.
        const int percent = status.sliced(11).chopped(1).toInt();
        EXPECT_GE(percent, last);
        EXPECT_LE(percent, 100);
        last = percent;
    }
}

TEST_F(FileCommandsTest, ClosingDuringAnOperationLeavesNoFileBehind)
{
    // An earlier output of the same name must come through the interrupted replacement unchanged.
    WriteAll(Encrypted("big"), "an earlier result");
    // 64u << 20 is 64 MiB, so the operation is still running when the commands are destroyed.
    m_commands->Drop({Q(SparseFile(m_files / "a" / "big", 64u << 20))});
    m_list.setCurrentItem(m_list.topLevelItem(0));
    m_prompter.Answer(kFixtureKey).Answer(kFixtureKey);
    m_messages.answers = {kvf::platform::Answer::Yes};
    m_commands->Encrypt();
    ASSERT_TRUE(m_commands->Busy());
    // Destroying FileCommands during the operation must leave only the earlier output, with no
    // partial file and no folder opened.
    m_commands.reset();
    EXPECT_EQ(Entries(m_program / "Container" / "Encrypted"), std::vector<std::string>{"big"});
    EXPECT_EQ(ReadAll(Encrypted("big")), "an earlier result");
    EXPECT_TRUE(m_shell.opened.isEmpty());
}

} // namespace
