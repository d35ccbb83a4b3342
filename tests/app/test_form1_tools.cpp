// The main window with its virtual keyboard and virtual desktop, over recording fakes.
#include "app/Form1.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeEventPause.h"
#include "platform/fake/FakeFileAssociation.h"
#include "platform/fake/FakeFileDialogs.h"
#include "platform/fake/FakeKeystrokes.h"
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/FakeProcesses.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeShell.h"
#include "platform/fake/FakeSingleInstanceLock.h"
#include "platform/fake/FakeSleeper.h"
#include "platform/fake/FakeSystemTray.h"
#include "platform/fake/FakeWorkspaces.h"
#include "platform/fake/ScriptedPrompter.h"
#include "tools/gui/VirtualDesktop.h"
#include "vault/VaultFile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kvf::app::Form1;
namespace fake = kvf::platform::fake;

// Each test builds one Form1 over fakes through Start and then inspects the fakes it kept pointers
// to; gtest makes a new fixture for every test, so each test gets its own temporary folder,
// prompter and windows.
class Form1ToolsTest : public ::testing::Test
{
protected:
    // The arguments go after the program name "kvf", so the list reads like a command line;
    // FormCreate runs before CreateSecondaryWindows, and the tests look up Form2 and Form3 only
    // after both have run, so every test calls this first.
    void Start(const QStringList& arguments = {})
    {
        kvf::platform::Services services;
        services.lock = std::make_unique<fake::FakeSingleInstanceLock>();
        services.association = std::make_unique<fake::FakeFileAssociation>();
        services.shell = std::make_unique<fake::FakeShell>();
        auto clipboard = std::make_unique<fake::FakeClipboard>();
        // The raw pointer is taken before the move, because the local unique_ptr is empty
        // afterwards; the same pattern keeps the messages, dialogs, workspaces and processes fakes
        // reachable.
        m_clipboard = clipboard.get();
        services.clipboard = std::move(clipboard);
        auto messages = std::make_unique<fake::FakeMessageBoxes>();
        m_messages = messages.get();
        services.messages = std::move(messages);
        auto dialogs = std::make_unique<fake::FakeFileDialogs>();
        m_dialogs = dialogs.get();
        services.fileDialogs = std::move(dialogs);
        services.sleeper = std::make_unique<fake::FakeSleeper>();
        services.screens = std::make_unique<fake::FakeScreens>();
        services.keystrokes = std::make_unique<fake::FakeKeystrokes>();
        services.eventPause = std::make_unique<fake::FakeEventPause>();
        services.systemTray = std::make_unique<fake::FakeSystemTray>();
        auto workspaces = std::make_unique<fake::FakeWorkspaces>();
        m_workspaces = workspaces.get();
        services.workspaces = std::move(workspaces);
        auto processes = std::make_unique<fake::FakeProcesses>();
        m_processes = processes.get();
        services.processes = std::move(processes);
        // m_prompter is passed by address rather than moved into services, so the test can queue
        // answers and read what was asked while the form runs.
        m_form = std::make_unique<Form1>(std::move(services), &m_prompter,
                                         QStringList{QStringLiteral("kvf")} + arguments, m_folder.path());
        m_form->FormCreate();
        m_form->CreateSecondaryWindows();
    }

    QWidget* Window(const char* name) const
    {
        // Searches every top-level widget by object name and returns the first match, or nullptr
        // when none has that name.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String(name)) {
                return widget;
            }
        }
        return nullptr;
    }
    void Trigger(QWidget* window, const char* action) const
    {
        // A fatal ASSERT inside a void helper only returns from Trigger, so a missing action fails
        // the test but the caller goes on to its next line.
        auto* found = window->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }
    // Form2's text field; the Window result is not checked for null here, so Start must have run.
    QLineEdit* KeyboardEntry() const { return Window("Form2")->findChild<QLineEdit*>(QStringLiteral("Edit1")); }
    // Given to the save dialog without an extension; Opens adds ".KVF", which the save is expected
    // to append.
    QString SavedVaultPath() const { return m_folder.filePath(QStringLiteral("saved")); }
    bool Opens(const char* key) const
    {
        // encodeName gives the path in the local 8-bit form that the std::string loader takes.
        const auto path = QFile::encodeName(SavedVaultPath() + QStringLiteral(".KVF")).toStdString();
        // markerFound tells whether the file opened with this key, which is how the tests check
        // which key a save used.
        return kvf::vault::LoadVault(path, std::string_view(key)).markerFound;
    }

    QTemporaryDir m_folder;
    // Declared before m_form, so it is destroyed after m_form and outlives the form that holds its
    // address.
    fake::ScriptedPrompter m_prompter;
    fake::FakeClipboard* m_clipboard = nullptr;
    fake::FakeFileDialogs* m_dialogs = nullptr;
    fake::FakeMessageBoxes* m_messages = nullptr;
    fake::FakeWorkspaces* m_workspaces = nullptr;
    fake::FakeProcesses* m_processes = nullptr;
    std::unique_ptr<Form1> m_form;
};

TEST_F(Form1ToolsTest, SecondaryWindowsAreMadeHidden)
{
    Start();
    ASSERT_NE(Window("Form2"), nullptr);
    ASSERT_NE(Window("Form3"), nullptr);
    EXPECT_FALSE(Window("Form2")->isVisible());
    EXPECT_FALSE(Window("Form3")->isVisible());
}

// With the virtual keyboard shown, Save takes the keyboard field's text as the key and never asks
// the prompter.
TEST_F(Form1ToolsTest, KeyboardKeyIsTheKeyOfSaveWithoutAPrompt)
{
    Start();
    Trigger(m_form.get(), "Vkeyboard1");
    EXPECT_TRUE(Window("Form2")->isVisible());
    EXPECT_TRUE(m_form->KeyboardKeyMode);
    EXPECT_EQ(m_form->StatusText(1), QStringLiteral("Virtual Keyboard"));

    KeyboardEntry()->setText(QStringLiteral("typed key"));
    m_dialogs->saveAnswers.emplace_back(SavedVaultPath());
    Trigger(Window("Form2"), "Save1"); // the keyboard's own File > Save
    EXPECT_TRUE(m_prompter.asked.empty());
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("List Saved"));
    EXPECT_TRUE(Opens("typed key"));

    // Closed: the main window asks for the key again.
    Window("Form2")->close();
    EXPECT_FALSE(m_form->KeyboardKeyMode);
    EXPECT_EQ(m_form->StatusText(1), QStringLiteral("Normal Keyboard"));
    // Removing the first vault makes the later Opens check only the file written by the prompted
    // save; the ASSERT also proves that the first save created it.
    ASSERT_TRUE(QFile::remove(SavedVaultPath() + QStringLiteral(".KVF")));
    m_dialogs->saveAnswers.emplace_back(SavedVaultPath());
    m_prompter.Answer(QStringLiteral("prompted")).Answer(QStringLiteral("prompted")); // key and its confirmation
    Trigger(m_form.get(), "Save1");
    EXPECT_FALSE(m_prompter.asked.empty());
    EXPECT_TRUE(Opens("prompted"));
}

TEST_F(Form1ToolsTest, SaveWithAnEmptyKeyboardFieldUsesTheEmptyKey)
{
    Start();
    Trigger(m_form.get(), "Vkeyboard1");
    m_dialogs->saveAnswers.emplace_back(SavedVaultPath());
    // One Yes is queued and exactly one message box is expected, so a second question, or none at
    // all, fails the test.
    m_messages->answers.push_back(kvf::platform::Answer::Yes); // "an empty key protects nothing": save anyway
    Trigger(m_form.get(), "Save1");
    EXPECT_TRUE(m_prompter.asked.empty());
    EXPECT_EQ(m_messages->asked.size(), 1u);
    EXPECT_TRUE(Opens(""));
}

// The keyboard's Copy puts the key on the clipboard with the same expiry as every other Copy: the session
// countdown runs and, when it ends, a blank replaces the key.
TEST_F(Form1ToolsTest, KeyboardCopyExpiresLikeEveryCopy)
{
    Start();
    Trigger(m_form.get(), "Vkeyboard1");
    KeyboardEntry()->setText(QStringLiteral("typed key"));
    auto* timer1 = m_form->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer1, nullptr);
    EXPECT_FALSE(timer1->isActive());
    Trigger(Window("Form2"), "Copy1");
    ASSERT_FALSE(m_clipboard->history.empty());
    EXPECT_EQ(m_clipboard->history.back().text, QStringLiteral("typed key"));
    EXPECT_TRUE(timer1->isActive());
    // The timeout is emitted directly instead of waiting in real time; the loop stops once the
    // timer goes inactive, and 30 emissions is a cap, so a countdown that never ends fails the
    // next check instead of hanging.
    for (int tick = 0; tick < 30 && timer1->isActive(); ++tick) {
        QMetaObject::invokeMethod(timer1, "timeout", Qt::DirectConnection);
    }
    EXPECT_FALSE(timer1->isActive());
    EXPECT_EQ(m_clipboard->history.back().text, QStringLiteral(" "));
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("Session Expired"));
}

TEST_F(Form1ToolsTest, VirtualDeskMenuCreatesAndSwitches)
{
    Start();
    Trigger(m_form.get(), "Create1");
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("Virtual Desktop Created"));
    // The first created desktop is expected to get handle 2, the same number Switch1 later makes
    // the current workspace.
    EXPECT_EQ(m_form->Desktop().VirtualDesktopHandle, 2);
    Trigger(m_form.get(), "Create1");
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("Error - Desktop Already Created!"));
    Trigger(m_form.get(), "Switch1");
    EXPECT_EQ(m_workspaces->current, 2);
    // Two processes in all; the second is this same executable with the single argument "/k".
    ASSERT_EQ(m_processes->started.size(), 2U);
    EXPECT_EQ(m_processes->started[1].program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(m_processes->started[1].arguments, QStringList{QStringLiteral("/k")});
}

TEST_F(Form1ToolsTest, SwitcherCopyShowsOnlyTheButton)
{
    Start({QStringLiteral("/k")});
    m_form->ShowAtStart();
    EXPECT_FALSE(m_form->isVisible());
    // qWaitFor spins the event loop for up to 2000 ms, so Form3 may appear after ShowAtStart
    // returns; the form must stay hidden both before and after.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Window("Form3")->isVisible(); }, 2000));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_FALSE(m_form->findChild<QTimer*>(QStringLiteral("Timer3"))->isActive());
}

} // namespace
