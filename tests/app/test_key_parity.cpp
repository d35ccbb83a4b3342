// One rule for key length: every key kvf-cli takes, the program's key prompt takes too. A vault made by
// one with a long key opens in the other.
#include "app/PromptDialog.h"
#include "platform/fake/FakeMessageBoxes.h"
#include "vault/gui/VaultCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kvf::vault::VaultCommands;

// exitCode is -1 when the CLI timed out or did not exit normally; out holds only standard output.
struct CliResult
{
    int exitCode;
    QByteArray out;
};

// KVF_CLI is a string macro naming the CLI executable; input is written to stdin and the channel
// is closed, so the CLI sees end of input after the key line.
CliResult RunCli(const QStringList& arguments, const QByteArray& input)
{
    QProcess cli;
    cli.start(QStringLiteral(KVF_CLI), arguments);
    cli.write(input);
    cli.closeWriteChannel();
    // After 60 s the process is killed and waited on, so it has ended before the QProcess goes out
    // of scope.
    if (!cli.waitForFinished(60000)) {
        cli.kill();
        cli.waitForFinished();
        return {-1, {}};
    }
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1, cli.readAllStandardOutput()};
}

// The open and save dialogs, both answered with one file.
class OneFile : public kvf::platform::FileDialogs
{
public:
    // Returned for every open and save request, whatever the filter; each step sets it before
    // running its command.
    QString path;
    std::optional<QString> OpenFile(const QString&) override { return path; }
    std::optional<QString> SaveFile(const QString&) override { return path; }
};

// A command host whose status, popup and note callbacks do nothing and whose keyboard entry text
// is always empty.
class QuietHost : public kvf::gui::CommandHost
{
public:
    void SetStatus(const QString&) override {}
    void ShowPopup(const QString&, const QString&) override {}
    void ShowDueNotes() override {}
    QString KeyboardEntryText() const override { return {}; }
};

// Answers every key prompt that shows while it lives: pastes the key, then presses OK.
class KeyTyper
{
public:
    explicit KeyTyper(QString key) : m_key(std::move(key))
    {
        // Every 10 ms, each visible PromptDialog gets the key and OK; the timer still fires while
        // a modal prompt runs its own event loop, which is how a blocking Load or Save gets
        // answered.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<kvf::app::PromptDialog*>(widget);
                if (!dialog || !dialog->isVisible()) {
                    continue;
                }
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("PromptEdit"));
                edit->selectAll();
                edit->insert(m_key); // as a paste, so held to the field's length limit
                ++prompts;
                dialog->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
            }
        });
        m_timer.start(10);
    }
    int prompts = 0;

private:
    QString m_key;
    QTimer m_timer;
};

TEST(KeyParity, KeysOfAnyLengthWorkInKvfCliAndInTheKeyPrompt)
{
    for (const int length : {255, 256, 300, 40000}) {
        SCOPED_TRACE(length);
        QString key;
        for (int i = 0; i < length; ++i) {
            // Printable characters from '!' (33) to 'z' (122), at offset i*7 mod 90: for example
            // i=1 gives '(' (40), and i=13 gives 91 mod 90 = 1, which is '"'.
            key += QChar(u'!' + (i * 7) % 90);
        }
        key += QStringLiteral("\u00E9\u20AC"); // Windows-1252 beyond ASCII too
        const QByteArray keyLine = key.toUtf8() + '\n';

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString json = dir.filePath(QStringLiteral("records.json"));
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"accounts":[{"type":"Web","username":"anna","password":"pw"}],"bookmarks":[],"notes":[]})");
        file.close();
        const QString fromCli = dir.filePath(QStringLiteral("cli.KVF"));
        ASSERT_EQ(RunCli({QStringLiteral("--key-stdin"), QStringLiteral("import"), json, fromCli}, keyLine).exitCode,
                  0);

        // After loading, the account's username is read from column 1.
        QTreeWidget accounts, bookmarks, notes;
        accounts.setColumnCount(3);
        bookmarks.setColumnCount(2);
        notes.setColumnCount(2);
        kvf::app::DialogPrompter prompter;
        OneFile dialogs;
        kvf::platform::fake::FakeMessageBoxes messages;
        kvf::vault::RecordLists lists(&accounts, &bookmarks, &notes);
        kvf::vault::SharedState state;
        QuietHost host;
        VaultCommands commands(lists, state, host, prompter, dialogs, messages);

        // Made by kvf-cli, opened in the program.
        dialogs.path = fromCli;
        {
            // The typer lives only in this block, so its timer stops before the next step and each
            // count covers one command.
            KeyTyper typer(key);
            EXPECT_EQ(commands.Load(), VaultCommands::LoadOutcome::Loaded);
            EXPECT_EQ(typer.prompts, 1);
        }
        ASSERT_EQ(accounts.topLevelItemCount(), 1);
        EXPECT_EQ(accounts.topLevelItem(0)->text(1), QStringLiteral("anna"));

        // Saved by the program, opened by kvf-cli.
        const QString fromProgram = dir.filePath(QStringLiteral("program.KVF"));
        dialogs.path = fromProgram;
        {
            KeyTyper typer(key);
            commands.Save();
            EXPECT_EQ(typer.prompts, 2); // the key and its confirmation
        }
        // A save that warned or failed would have shown a message box; none is expected.
        EXPECT_TRUE(messages.shown.empty());
        // The CLI's export of the program's file must succeed and print the imported username.
        const CliResult exported =
            RunCli({QStringLiteral("--key-stdin"), QStringLiteral("export"), fromProgram}, keyLine);
        EXPECT_EQ(exported.exitCode, 0);
        EXPECT_TRUE(exported.out.contains("\"anna\""));
    }
}

} // namespace
