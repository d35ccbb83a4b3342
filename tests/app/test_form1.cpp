/*
 * Drives Form1 through its start-up modes and commands with every platform service replaced by a
 * recording fake, then checks the widget tree, what each fake recorded and the messages shown.
 * Form1Test::Make builds the services and keeps raw pointers to the fakes before handing ownership
 * to Form1, and Start also runs FormCreate, so m_lockFree, m_trayAvailable and the prompter's
 * queued answers must be set before those calls. Children are found by object name, so the tests
 * depend on the names Form1 gives its widgets and actions. Two parameterised suites cover the
 * start modes and the vault paths that cannot be opened.
 */
#include "app/Form1.h"
#include "app/StartUp.h"
#include "components/DropTarget.h"
#include "components/SlidePopUp.h"
#include "components/Systray.h"
#include "guard/SessionGuard.h"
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
#include "vault/VaultFile.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kvf::app::Form1;
using kvf::platform::MessageIcon;
namespace fake = kvf::platform::fake;

// Form1 over recording fakes, in a temporary program folder.
class Form1Test : public ::testing::Test
{
protected:
    // Builds a fresh Form1 and a fresh set of fakes; any earlier form must be reset first, and the
    // m_ pointers are then reassigned to the new fakes.
    void Make(const QStringList& arguments = {})
    {
        auto lock = std::make_unique<fake::FakeSingleInstanceLock>();
        auto association = std::make_unique<fake::FakeFileAssociation>();
        auto shell = std::make_unique<fake::FakeShell>();
        auto clipboard = std::make_unique<fake::FakeClipboard>();
        auto messages = std::make_unique<fake::FakeMessageBoxes>();
        auto dialogs = std::make_unique<fake::FakeFileDialogs>();
        auto sleeper = std::make_unique<fake::FakeSleeper>();
        // Pointers are taken before the moves below empty the unique_ptrs; they stay valid only
        // while m_form owns the fakes.
        m_lock = lock.get();
        m_association = association.get();
        m_shell = shell.get();
        m_clipboard = clipboard.get();
        m_messages = messages.get();
        m_dialogs = dialogs.get();
        m_sleeper = sleeper.get();
        // The lock's answer is fixed here from m_lockFree, so a test changes that field before
        // calling Make or Start.
        m_lock->acquireResult = m_lockFree;
        // Services is brace-initialised in member order, so the order of these arguments must
        // follow its declaration; its last member gets nullptr.
        kvf::platform::Services services{std::move(lock),
                                         std::move(association),
                                         std::move(shell),
                                         std::move(clipboard),
                                         std::move(messages),
                                         std::move(dialogs),
                                         std::move(sleeper),
                                         std::make_unique<fake::FakeScreens>(),
                                         std::make_unique<fake::FakeWorkspaces>(),
                                         std::make_unique<fake::FakeProcesses>(),
                                         std::make_unique<fake::FakeKeystrokes>(),
                                         std::make_unique<fake::FakeEventPause>(),
                                         MakeTray(),
                                         nullptr};
        // "kvf" is put in front so the test's arguments start at index 1, as after a real program
        // name, and the temporary folder is passed as the program folder.
        m_form = std::make_unique<Form1>(std::move(services), &m_prompter,
                                         QStringList{QStringLiteral("kvf")} + arguments, m_folder.path());
    }

    // Reads m_trayAvailable when Make runs; false gives a desktop without a notification area.
    std::unique_ptr<fake::FakeSystemTray> MakeTray() const
    {
        auto tray = std::make_unique<fake::FakeSystemTray>();
        tray->available = m_trayAvailable;
        return tray;
    }

    // Returns FormCreate's outcome, which the tests compare with Run or Quit.
    Form1::StartOutcome Start(const QStringList& arguments = {})
    {
        Make(arguments);
        return m_form->FormCreate();
    }

    void TearDown() override
    {
        m_form.reset(); // its popups go with it
        // Deletes widgets scheduled with deleteLater during the test, so none of them is left over
        // for the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches every descendant of the form by object name; a missing name records a failure
    // naming it and returns null.
    template <typename T> T* Child(const char* name) const
    {
        T* child = m_form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTreeWidget* List(const char* name) const { return Child<QTreeWidget>(name); }
    void Trigger(const char* action) const { Child<QAction>(action)->trigger(); }
    // Puts rows captioned r0, r1 and so on straight into the widget, past Form1's commands; a
    // count of 2 gives r0 and r1.
    void AddRows(const char* list, int count) const
    {
        for (int i = 0; i < count; ++i) {
            List(list)->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("r%1").arg(i)}));
        }
    }

    // Saves the records under key to start.KVF in the program folder and returns that path;
    // encodeName gives the local 8-bit file name the std::string call takes.
    QString SaveVault(const kvf::vault::Records& records, const char* key)
    {
        QString path = m_folder.filePath(QStringLiteral("start.KVF"));
        kvf::vault::SaveVault(QFile::encodeName(path).toStdString(), records, key);
        return path;
    }

    // Looks among top-level widgets rather than the form's children, and keeps only the pop-ups
    // that are visible.
    static std::vector<kvf::components::TfrmSlidePopUp*> Popups()
    {
        std::vector<kvf::components::TfrmSlidePopUp*> popups;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* popup = qobject_cast<kvf::components::TfrmSlidePopUp*>(widget); popup && popup->isVisible()) {
                popups.push_back(popup);
            }
        }
        return popups;
    }

    QTemporaryDir m_folder;
    // False makes the fake lock refuse, so this copy behaves as a later start while another copy
    // runs.
    bool m_lockFree = true;
    // False gives the fake tray no notification area.
    bool m_trayAvailable = true;
    // Hands out queued answers, or a cancel, in the order they were queued, and records each
    // prompt it was asked.
    kvf::platform::fake::ScriptedPrompter m_prompter;
    // Not owning: Form1 owns these fakes through Services.
    fake::FakeSingleInstanceLock* m_lock = nullptr;
    fake::FakeFileAssociation* m_association = nullptr;
    fake::FakeShell* m_shell = nullptr;
    fake::FakeClipboard* m_clipboard = nullptr;
    fake::FakeMessageBoxes* m_messages = nullptr;
    fake::FakeFileDialogs* m_dialogs = nullptr;
    fake::FakeSleeper* m_sleeper = nullptr;
    // Declared last so it is destroyed before m_prompter and m_folder, which the form uses for its
    // whole life.
    std::unique_ptr<Form1> m_form;
};

// Compares the exposed window with fixed design values; it must be shown and exposed first, or
// sizes would not be the laid-out ones.
TEST_F(Form1Test, LayoutMatchesTheDesign)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));

    EXPECT_EQ(m_form->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(m_form->pos(), QPoint(361, 140));
    EXPECT_EQ(m_form->width(), 312);
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize()) << "the user cannot resize";
    EXPECT_FALSE(m_form->windowFlags() & Qt::WindowMaximizeButtonHint);
    // 283 pixels of tab control plus the 19-pixel status bar give the 302-pixel client area under
    // the menu bar.
    EXPECT_EQ(m_form->centralWidget()->height() + m_form->statusBar()->height(), 302) << "client area below the menu";

    auto* tabs = Child<QTabWidget>("TabControl1");
    EXPECT_EQ(tabs->size(), QSize(312, 283));
    EXPECT_EQ(tabs->currentIndex(), 0);
    const QStringList tabTexts = {"Passwords", "Bookmarks", "Notes", "Files"};
    // The pages are not in panel-number order: the fourth tab, Files, holds Panel2, and Bookmarks
    // holds Panel3.
    const char* panels[] = {"Panel1", "Panel3", "Panel4", "Panel2"};
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), tabTexts[i]);
        EXPECT_EQ(tabs->widget(i), Child<QFrame>(panels[i]));
    }
    EXPECT_EQ(Child<QFrame>("Panel3")->frameShadow(), QFrame::Raised);
    EXPECT_EQ(Child<QFrame>("Panel3")->lineWidth(), 1);

    struct Columns
    {
        const char* list;
        const char* panel;
        QStringList captions;
        std::vector<int> widths;
        const char* menu;
    };
    // The password column starts 1 pixel wide, so passwords are out of sight until Show Passwords
    // widens it.
    const Columns columns[] = {
        {"ListView1", "Panel1", {"Type", "Username", "Password"}, {100, 194, 1}, "PopupMenu1"},
        {"ListView3", "Panel3", {"URL", "Category"}, {210, 83}, "PopupMenu4"},
        {"ListView4", "Panel4", {"Note ", "Date"}, {200, 95}, "PopupMenu5"},
        {"ListView2", "Panel2", {"Files"}, {295}, "PopupMenu3"},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.list);
        QTreeWidget* list = List(c.list);
        EXPECT_EQ(list->parentWidget(), Child<QFrame>(c.panel));
        ASSERT_EQ(list->columnCount(), c.captions.size());
        for (int i = 0; i < list->columnCount(); ++i) {
            EXPECT_EQ(list->headerItem()->text(i), c.captions[i]);
            // The cast is needed because columnWidth takes an int index while the vector takes
            // std::size_t.
            EXPECT_EQ(list->columnWidth(i), c.widths[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(list->header()->sectionResizeMode(0), QHeaderView::Fixed);
        EXPECT_FALSE(list->header()->stretchLastSection());
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(list->rootIsDecorated());
        EXPECT_EQ(list->contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_NE(Child<QMenu>(c.menu), nullptr);
    }

    auto* status = Child<QStatusBar>("StatusBar1");
    EXPECT_EQ(status->height(), 19);
    EXPECT_EQ(status->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(status->toolTip(), QStringLiteral("Visit Vantrel Hollow Duzu WebSite"));
    EXPECT_EQ(Child<QLabel>("StatusPanel0")->width(), 150);
    EXPECT_GE(Child<QLabel>("StatusPanel1")->width(), 50);
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("BlowFish/SHA512 Combination "));
    EXPECT_EQ(m_form->StatusText(1), kvf::app::kMakerAddress);

    // All four timers exist with these intervals, but a plain start leaves every one of them
    // stopped.
    const std::pair<const char*, int> timers[] = {{"Timer1", 1000}, {"Timer2", 1000}, {"Timer3", 1}, {"Timer4", 1000}};
    for (const auto& [name, interval] : timers) {
        EXPECT_EQ(Child<QTimer>(name)->interval(), interval) << name;
        EXPECT_FALSE(Child<QTimer>(name)->isActive()) << name;
    }
}

// Make alone is enough here: the menus exist once Form1 is built, before FormCreate.
TEST_F(Form1Test, MenusHoldTheirItemsInOrder)
{
    Make();
    auto texts = [](const QMenu* menu) {
        QStringList out;
        for (const QAction* action : menu->actions()) {
            // Each entry is "-" for a separator, otherwise objectName=caption, where a submenu
            // action shows the submenu's title.
            out << (action->isSeparator() ? QStringLiteral("-")
                                          : action->objectName() + QLatin1Char('=') +
                                                (action->menu() ? action->menu()->title() : action->text()));
        }
        return out.join(QLatin1Char(','));
    };
    QStringList bar;
    for (const QAction* action : Child<QMenuBar>("MainMenu1")->actions()) {
        bar << action->text();
    }
    // The bar's entries are compared by caption only, because their actions' object names are not
    // checked.
    EXPECT_EQ(bar, (QStringList{"File", "Options", "Virtual Desk", "Help"}));

    // An entry such as "=Account" is a submenu action with no object name; the submenu itself is
    // checked on its own line as Account1. HidePasswords1 is captioned "Show Passwords" because
    // the column starts hidden.
    const std::pair<const char*, const char*> menus[] = {
        {"File1", "Load1=Load,Save1=Save,-,LockApp1=Lock App,SetIntervals1=Set Intervals"},
        {"Options1", "HidePasswords1=Show Passwords,Clearlist1=Clear list,Vkeyboard1=Virtual Keyboard,"
                     "DeleteCookies1=Delete Cookies/Cache"},
        {"VirtualDesk1", "Create1=Create,Switch1=Switch"},
        {"Help1", "ReadManual1=Read Manual,About3=About"},
        {"PopupMenu1", "=Account,=Copy,=Send,=Paste"},
        {"Account1", "Add1=Add,Delete1=Delete,Edit2=Edit"},
        {"Copy1", "UserName1=UserName,Password1=Password,UserPass1=User / Pass"},
        {"Send1", "userName2=UserName,Password2=Password"},
        {"Paste1", "UserName3=UserName,Password3=Password"},
        {"PopupMenu4", "=URL,Goto1=Visit"},
        {"URL1", "Add2=Add,Remove2=Remove,Edit3=Edit"},
        {"PopupMenu5", "=Note"},
        {"Note1", "Add3=Add,Remove3=Remove,Edit4=Edit"},
        {"PopupMenu3", "Encrypt1=Encrypt,Decrypt1=Decrypt,Remove1=Remove"},
        {"PopupMenu2", "Show1=Show,Exit1=Exit"},
    };
    for (const auto& [menu, expected] : menus) {
        EXPECT_EQ(texts(Child<QMenu>(menu)), QString::fromLatin1(expected)) << menu;
    }
}

// One start mode: the arguments after the program name, whether the lock is free, and what
// FormCreate must leave behind, namely its outcome, the counts of association writes, lock tries
// and one-second pauses, the caption, the guard's two intervals, whether Timer3 runs and the
// messages in the order shown.
struct StartCase
{
    const char* name;
    QStringList arguments;
    bool lockFree;
    Form1::StartOutcome outcome;
    int associationWrites;
    int lockChecks;
    int pauses;
    QString caption;
    int sessionInterval;
    int sendInterval;
    bool timer3;
    std::vector<kvf::platform::fake::FakeMessageBoxes::Shown> messages;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartModeTest : public Form1Test, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(StartModeTest, RunsTheStepsOfItsMode)
{
    const StartCase& c = GetParam();
    m_lockFree = c.lockFree;
    // m_lockFree is set first because Make copies it into the fake lock.
    EXPECT_EQ(Start(c.arguments), c.outcome);

    EXPECT_EQ(m_association->writes.size(), c.associationWrites);
    if (c.associationWrites > 0) {
        // The association is written with the running program's own path.
        EXPECT_EQ(m_association->writes.front(), QCoreApplication::applicationFilePath());
    }
    ASSERT_EQ(static_cast<int>(m_lock->calls.size()), c.lockChecks);
    if (c.lockChecks > 0) {
        // An ordinary start tries the lock named KVFKVF and waits up to 100 ms for it.
        EXPECT_EQ(m_lock->calls.front().first, QStringLiteral("KVFKVF"));
        EXPECT_EQ(m_lock->calls.front().second, 100ms);
    }
    EXPECT_EQ(m_sleeper->sleeps, std::vector<std::chrono::milliseconds>(static_cast<std::size_t>(c.pauses), 1000ms));
    EXPECT_EQ(m_form->windowTitle(), c.caption);
    EXPECT_FALSE(m_form->PasswordDisplay) << "the password column starts hidden";
    EXPECT_EQ(m_form->Guard().SessionInterval, c.sessionInterval);
    EXPECT_EQ(m_form->Guard().SendInterval, c.sendInterval);
    EXPECT_FALSE(m_form->StartupLoad);
    EXPECT_FALSE(m_form->KeyboardKeyMode);
    EXPECT_EQ(Child<QTimer>("Timer3")->isActive(), c.timer3);
    // In these cases the container folders come with the pause, so the pause count tells whether
    // the folders must exist.
    const bool folders = c.pauses > 0;
    for (const char* folder : {"Container", "Container/Encrypted", "Container/Decrypted"}) {
        EXPECT_EQ(QDir(m_folder.filePath(QString::fromLatin1(folder))).exists(), folders) << folder;
    }
    ASSERT_EQ(m_messages->shown.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(m_messages->shown[i].text, c.messages[i].text);
        EXPECT_EQ(m_messages->shown[i].caption, c.messages[i].caption);
        EXPECT_EQ(m_messages->shown[i].icon, c.messages[i].icon);
    }
}

// Both are initialised before main runs, so before any Form1 exists; each case below keeps its own
// copy.
const QString kStart = kvf::app::StartCaption();
const QString kDesign = kvf::app::kDesignCaption;

// ordinary and "/R" both write the association once, try the lock once, pause once and set
// intervals 30 and 5, so upper-case /R is not taken as the vault switch. A second copy writes the
// association, is refused with one information message and keeps the design caption. "-k" skips
// the lock and the association and starts Timer3. Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Modes, StartModeTest,
    ::testing::Values(StartCase{"ordinary", {}, true, Form1::StartOutcome::Run, 1, 1, 1, kStart, 30, 5, false, {}},
                      StartCase{"upper_case_switch_is_ordinary",
                                {"/R", "x.KVF"},
                                true,
                                Form1::StartOutcome::Run,
                                1,
                                1,
                                1,
                                kStart,
                                30,
                                5,
                                false,
                                {}},
                      // A second copy still rewrites the association before it is refused.
                      StartCase{"second_copy",
                                {},
                                false,
                                Form1::StartOutcome::Quit,
                                1,
                                1,
                                0,
                                kDesign,
                                0,
                                0,
                                false,
                                {{"KVF is already Running in Process", "ERROR", MessageIcon::Information}}},
                      StartCase{
                          "switcher_copy", {"-k"}, false, Form1::StartOutcome::Run, 0, 0, 0, kDesign, 0, 0, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy opened with /r holds the single-instance lock once it runs: a later start on the same vault, or an
// ordinary one, brings its window to the front; a start on another vault runs beside it.
TEST_F(Form1Test, VaultCopyTakesOverLaterStartsOnItsVault)
{
    // One account saved under "secret", which the queued answer then supplies as the key.
    const QString path = SaveVault({{{"Web", "anna", "pw"}}, {}, {}}, "secret");
    const QString vault = kvf::app::VaultIdentity(path);
    m_prompter.Answer(QStringLiteral("secret"));
    ASSERT_EQ(Start({QStringLiteral("/r"), path}), Form1::StartOutcome::Run);
    // The holder is asked once, with the vault's identity rather than its raw path.
    EXPECT_EQ(m_lock->askedHolder, QStringList{vault});
    ASSERT_EQ(m_lock->calls.size(), 1u);
    // 0 ms: a vault copy tries the lock once it runs and does not wait, unlike the 100 ms of an
    // ordinary start.
    EXPECT_EQ(m_lock->calls[0], std::make_pair(QStringLiteral("KVFKVF"), std::chrono::milliseconds(0)));
    // served is set only once this copy holds the lock; called with a start's identity it tells
    // whether this copy takes that start.
    ASSERT_TRUE(m_lock->served);

    // Minimised first, so a served start on this vault shows up as the window coming back; the
    // wait also accepts a hidden window.
    m_form->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form->isMinimized() || !m_form->isVisible(); }, 2000));
    // Another vault is not taken, so that start runs beside this one.
    EXPECT_FALSE(m_lock->served(QStringLiteral("/elsewhere/other.KVF")));
    EXPECT_TRUE(m_lock->served(vault));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->isVisible() && !m_form->isMinimized(); }, 2000))
        << "not brought to the front";
    EXPECT_TRUE(m_lock->served(QString())) << "an ordinary start";
}

TEST_F(Form1Test, LaterStartOnAVaultAlreadyOpenEndsAtOnce)
{
    Make({QStringLiteral("/r"), QStringLiteral("some.KVF")});
    // The fake reports that the running holder took this start, so FormCreate quits at once.
    m_lock->holderTakes = true;
    EXPECT_EQ(m_form->FormCreate(), Form1::StartOutcome::Quit);
    // The identity is taken even from a relative name, before any file is read.
    EXPECT_EQ(m_lock->askedHolder, QStringList{kvf::app::VaultIdentity(QStringLiteral("some.KVF"))});
    EXPECT_TRUE(m_prompter.asked.empty()) << "no key asked";
    EXPECT_TRUE(m_messages->shown.empty());
    EXPECT_TRUE(m_sleeper->sleeps.empty());
}

// The ordinary copy answers later starts too: ordinary ones come to it, vault starts run beside it; the copy
// on the second workspace never takes part.
TEST_F(Form1Test, OrdinaryCopyServesAndTheSwitcherCopyStaysOut)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    ASSERT_TRUE(m_lock->served);
    EXPECT_TRUE(m_lock->askedHolder.isEmpty());
    // An ordinary copy takes ordinary starts but leaves vault starts to run on their own.
    EXPECT_TRUE(m_lock->served(QString()));
    EXPECT_FALSE(m_lock->served(QStringLiteral("/home/a/v.KVF")));
    // Processes pending events for 50 ms before the form is destroyed.
    QTest::qWait(50);

    // The old form and its fakes go first; Start then builds new ones and m_lock points at the new
    // fake.
    m_form.reset();
    // The switcher copy never tries the lock, never asks a holder and serves nothing.
    ASSERT_EQ(Start({QStringLiteral("/k")}), Form1::StartOutcome::Run);
    EXPECT_TRUE(m_lock->calls.empty());
    EXPECT_TRUE(m_lock->askedHolder.isEmpty());
    EXPECT_FALSE(m_lock->served);

    m_form.reset();
    m_lockFree = false;
    ASSERT_EQ(Start(), Form1::StartOutcome::Quit);
    // With the lock held elsewhere, an ordinary start asks the holder with an empty identity.
    EXPECT_EQ(m_lock->askedHolder, QStringList{QString()}) << "the running copy is asked to come to the front";
}

TEST_F(Form1Test, LockAnotherUserCouldHoldEndsTheStartWithItsMessage)
{
    Make();
    // A refusal text on the fake lock makes FormCreate quit, showing that text as an error before
    // any pause.
    m_lock->refusal = "The lock file \"/tmp/kvf-1000/KVFKVF.lock\" belongs to another user.";
    EXPECT_EQ(m_form->FormCreate(), Form1::StartOutcome::Quit);
    ASSERT_EQ(m_messages->shown.size(), 1u);
    EXPECT_EQ(m_messages->shown[0].text, QString::fromStdString(m_lock->refusal));
    EXPECT_EQ(m_messages->shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(m_sleeper->sleeps.empty()) << "the start goes no further";
}

TEST_F(Form1Test, VaultStartLoadsBesideARunningCopy)
{
    // The lock is held by another copy, yet a vault start still runs.
    m_lockFree = false;
    const QString path = SaveVault({{{"Web", "anna", "pw"}}, {{"http://a.example", "News"}}, {}}, "secret");
    m_prompter.Answer(QStringLiteral("secret"));
    ASSERT_EQ(Start({QStringLiteral("/r"), path}), Form1::StartOutcome::Run);

    // Only once it runs does it try the lock, without waiting; the running copy keeps it.
    ASSERT_EQ(m_lock->calls.size(), 1u);
    EXPECT_EQ(m_lock->calls[0].second, 0ms);
    EXPECT_FALSE(m_lock->served);
    // A vault start leaves the association alone.
    EXPECT_TRUE(m_association->writes.empty());
    EXPECT_EQ(m_sleeper->sleeps.size(), 1u);
    ASSERT_EQ(m_prompter.asked.size(), 1u);
    // The key is asked once, masked, with the caption KEY.
    EXPECT_EQ(m_prompter.asked[0].caption, QStringLiteral("KEY"));
    EXPECT_TRUE(m_prompter.asked[0].masked);
    EXPECT_TRUE(m_dialogs->filters.isEmpty()) << "no file dialog at start-up";
    ASSERT_EQ(List("ListView1")->topLevelItemCount(), 1);
    EXPECT_EQ(List("ListView1")->topLevelItem(0)->text(1), QStringLiteral("anna"));
    EXPECT_EQ(List("ListView3")->topLevelItemCount(), 1);
    EXPECT_EQ(m_form->StatusText(0), QStringLiteral("List Loaded"));
    EXPECT_EQ(m_form->windowTitle(), kStart);
    EXPECT_FALSE(m_form->PasswordDisplay);
    EXPECT_FALSE(m_form->StartupLoad);
    EXPECT_TRUE(m_messages->shown.empty());
}

TEST_F(Form1Test, VaultStartWithWrongKeyEndsTheProcess)
{
    const QString path = SaveVault({{{"Web", "anna", "pw"}}, {}, {}}, "secret");
    m_prompter.Answer(QStringLiteral("wrong"));
    // "-r" works as "/r"; a wrong key quits after one error and leaves the account list empty.
    EXPECT_EQ(Start({QStringLiteral("-r"), path}), Form1::StartOutcome::Quit);
    ASSERT_EQ(m_messages->shown.size(), 1u);
    EXPECT_EQ(m_messages->shown[0].text, QStringLiteral("Key is Invalid"));
    EXPECT_EQ(m_messages->shown[0].caption, QStringLiteral("ERROR"));
    EXPECT_EQ(m_messages->shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(List("ListView1")->topLevelItemCount(), 0);
}

// A start whose vault cannot be opened: the arguments, and the vault path Form1 is expected to
// take from them.
struct UnreadableStart
{
    const char* name;
    QStringList arguments;
    QString vaultPath;
};

void PrintTo(const UnreadableStart& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableStartTest : public Form1Test, public ::testing::WithParamInterface<UnreadableStart>
{
};

TEST_P(UnreadableStartTest, ShowsTheErrorAndOpens)
{
    const UnreadableStart& c = GetParam();
    // The error does not end the start: the outcome is still Run and no key is asked.
    EXPECT_EQ(Start(c.arguments), Form1::StartOutcome::Run);
    EXPECT_EQ(m_form->StartupVaultPath, c.vaultPath);
    ASSERT_EQ(m_messages->shown.size(), 1u);
    // With an empty path the message starts Cannot open file "" followed by the rest of the error.
    EXPECT_TRUE(m_messages->shown[0].text.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(c.vaultPath)))
        << m_messages->shown[0].text.toStdString();
    EXPECT_EQ(m_messages->shown[0].caption, kvf::app::kApplicationTitle);
    EXPECT_EQ(m_messages->shown[0].icon, MessageIcon::Error);
    EXPECT_FALSE(m_form->StartupLoad) << "a later File > Load must show the open dialog again";
    EXPECT_TRUE(m_prompter.asked.empty());

    // File > Load now goes through the dialog.
    m_dialogs->openAnswers.emplace_back(std::nullopt);
    Trigger("Load1");
    EXPECT_EQ(m_dialogs->filters.size(), 1);
}

// no_vault_path: "-r" with nothing after it leaves the vault path empty.
INSTANTIATE_TEST_SUITE_P(
    Vaults, UnreadableStartTest,
    ::testing::Values(
        // The switch as argument 2 makes the switch itself the vault path.
        UnreadableStart{"switch_second", {QStringLiteral("a.KVF"), QStringLiteral("/r")}, QStringLiteral("/r")},
        UnreadableStart{"no_vault_path", {QStringLiteral("-r")}, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, FolderThatCannotBeMadeSkipsTheRestAndOpens)
{
    // A file where the container folder belongs.
    QFile blocker(m_folder.filePath(QStringLiteral("Container")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = SaveVault({{{"Web", "anna", "pw"}}, {}, {}}, "secret");
    m_prompter.Answer(QStringLiteral("secret"));

    EXPECT_EQ(Start({QStringLiteral("/r"), path}), Form1::StartOutcome::Run);
    ASSERT_EQ(m_messages->shown.size(), 1u);
    // The one message names the folder; the key prompt and the load are skipped, yet the window
    // still runs with the start caption.
    EXPECT_TRUE(m_messages->shown[0].text.contains(QStringLiteral("Container")));
    EXPECT_TRUE(m_prompter.asked.empty()) << "the start-up load comes after the folders";
    EXPECT_FALSE(m_form->StartupLoad);
    EXPECT_EQ(m_form->windowTitle(), kStart);
}

TEST_F(Form1Test, DueNoteShowsAPopupAfterTheStartUpLoad)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // A note dated today in dd/MM/yyyy is due and one dated 2999 is not, so exactly one pop-up
    // appears, titled with the date.
    const QString path = SaveVault({{}, {}, {{"dentist", today.toStdString()}, {"later", "01/01/2999"}}}, "k");
    m_prompter.Answer(QStringLiteral("k"));
    ASSERT_EQ(Start({QStringLiteral("/r"), path}), Form1::StartOutcome::Run);

    const auto popups = Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->lblTitle->text(), today);
    EXPECT_EQ(popups[0]->lblText->text(), QStringLiteral("dentist"));
}

TEST_F(Form1Test, SlidePopUp1ShowsRemindersInFixedWhiteTextOnTheBlueTexture)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    const auto* popup = m_form->findChild<kvf::components::TSlidePopUp*>(QStringLiteral("SlidePopUp1"));
    ASSERT_NE(popup, nullptr);
    // Pixel sizes are compared, so the check does not depend on the screen's resolution.
    EXPECT_EQ(popup->Font.font.pixelSize(), 12);
    const QFontMetrics fixed(popup->Font.font);
    // Equal advances for 'i' and 'W' show the reminder font is fixed-pitch.
    EXPECT_EQ(fixed.horizontalAdvance(QLatin1Char('i')), fixed.horizontalAdvance(QLatin1Char('W'))) << "monospace";
    EXPECT_EQ(popup->Font.color.Resolve(), QColor(Qt::white));
    EXPECT_EQ(popup->HoverFont.font.pixelSize(), 11);
    EXPECT_TRUE(popup->HoverFont.font.underline());
    EXPECT_EQ(popup->HoverFont.color.Resolve(), QColor(Qt::blue));
    EXPECT_EQ(popup->TitleFont.font.pixelSize(), 11);
    EXPECT_TRUE(popup->TitleFont.font.bold());
    EXPECT_EQ(popup->TitleFont.color.Resolve(), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(popup->BackgroundImage.size(), QSize(216, 183));
    const QColor texture = popup->BackgroundImage.pixelColor(100, 100);
    // Blue beating red by more than 60 at the centre pixel is a loose test that the texture is
    // blue.
    EXPECT_GT(texture.blue(), texture.red() + 60) << "a blue texture";
    // The pop-up's link is the manual in the program folder, as a file URL.
    EXPECT_EQ(popup->URL, QUrl::fromLocalFile(QDir(m_folder.path()).filePath(QStringLiteral("help.html"))).toString());
}

TEST_F(Form1Test, ShowPasswordsTogglesColumnWidthAndCaption)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    auto* toggle = Child<QAction>("HidePasswords1");
    EXPECT_EQ(toggle->text(), QStringLiteral("Show Passwords"));
    struct Step
    {
        QString caption;
        int column;
        int width;
        bool shown;
    };
    // The first trigger shows the passwords (column 160, window 470); the second brings back the
    // 1-pixel column and the 312 width. The window stays fixed-size after each step.
    const Step steps[] = {{"Hide Password", 160, 470, true}, {"Show Password", 1, 312, false}};
    for (const Step& step : steps) {
        toggle->trigger();
        EXPECT_EQ(toggle->text(), step.caption);
        EXPECT_EQ(List("ListView1")->columnWidth(2), step.column);
        EXPECT_EQ(m_form->width(), step.width);
        EXPECT_EQ(m_form->minimumWidth(), m_form->maximumWidth());
        EXPECT_EQ(m_form->PasswordDisplay, step.shown);
    }
}

TEST_F(Form1Test, ShowPasswordsDoesNothingInTheSwitcherCopy)
{
    // The switcher copy keeps the column, caption and width as they were.
    ASSERT_EQ(Start({QStringLiteral("/k")}), Form1::StartOutcome::Run);
    Trigger("HidePasswords1");
    EXPECT_EQ(Child<QAction>("HidePasswords1")->text(), QStringLiteral("Show Passwords"));
    EXPECT_EQ(List("ListView1")->columnWidth(2), 1);
    EXPECT_EQ(m_form->width(), 312);

    // Its first tick stops the timer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Child<QTimer>("Timer3")->isActive(); }, 1000));
}

// Each list's context request must open its own menu and leave the other three closed.
TEST_F(Form1Test, EachListOpensItsContextMenu)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    const std::pair<const char*, const char*> pairs[] = {{"ListView1", "PopupMenu1"},
                                                         {"ListView3", "PopupMenu4"},
                                                         {"ListView4", "PopupMenu5"},
                                                         {"ListView2", "PopupMenu3"}};
    const char* menus[] = {"PopupMenu1", "PopupMenu3", "PopupMenu4", "PopupMenu5"};
    for (const auto& [list, menu] : pairs) {
        // The signal is emitted directly, as a right click on the list would.
        emit List(list)->customContextMenuRequested(QPoint(10, 10));
        for (const char* other : menus) {
            EXPECT_EQ(Child<QMenu>(other)->isVisible(), QByteArray(other) == menu) << list << " " << other;
        }
        // Closed before the next list, so each check sees only one menu open.
        Child<QMenu>(menu)->hide();
    }
}

TEST_F(Form1Test, ClearListEmptiesOnlyTheAccounts)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    for (const char* list : {"ListView1", "ListView2", "ListView3", "ListView4"}) {
        AddRows(list, 2);
    }
    // The Bookmarks tab is current, yet Clear list acts only on the accounts.
    Child<QTabWidget>("TabControl1")->setCurrentIndex(1);
    Trigger("Clearlist1"); // Esc: Cancel
    EXPECT_EQ(List("ListView1")->topLevelItemCount(), 2);
    // The fake's first choice had no queued answer and was declined; this queued yes confirms the
    // second, so the confirmed question is choices[1].
    m_messages->choiceAnswers = {true};
    Trigger("Clearlist1");
    ASSERT_EQ(m_messages->choices.size(), 2u);
    // The question counts the rows about to go: 2 accounts.
    EXPECT_EQ(m_messages->choices[1].text, QStringLiteral("Remove all 2 accounts from the list?"));
    EXPECT_EQ(List("ListView1")->topLevelItemCount(), 0);
    for (const char* list : {"ListView2", "ListView3", "ListView4"}) {
        EXPECT_EQ(List(list)->topLevelItemCount(), 2) << list;
    }
}

TEST_F(Form1Test, TabChangeShowsOnePanelAndKeepsTheFilesText)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    auto* tabs = Child<QTabWidget>("TabControl1");
    const char* panels[] = {"Panel1", "Panel3", "Panel4", "Panel2"};
    const QString address = kvf::app::kMakerAddress;
    const QString dragDrop = QStringLiteral("Drag&Drop The Files");
    // Tab 1 leaves the address in panel 1; the first visit to Files (tab 3) puts the drag-and-drop
    // text there, and it stays for tabs 0 and 2.
    const std::pair<int, QString> steps[] = {{1, address}, {3, dragDrop}, {0, dragDrop}, {2, dragDrop}};
    for (const auto& [index, statusText] : steps) {
        tabs->setCurrentIndex(index);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(Child<QFrame>(panels[i])->isVisible(), i == index) << "tab " << index << " panel " << i;
        }
        EXPECT_EQ(m_form->StatusText(1), statusText) << "tab " << index;
    }
}

TEST_F(Form1Test, ClosingLeavesABlankOnTheClipboard)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    // A secret text on the clipboard before closing, which the close must replace.
    m_clipboard->SetText(QStringLiteral("hunter2"), true);
    Trigger("Exit1");
    EXPECT_FALSE(m_form->isVisible());
    ASSERT_FALSE(m_clipboard->history.empty());
    // The blank that replaces it is a single space and is not marked secret.
    EXPECT_EQ(m_clipboard->history.back().text, QStringLiteral(" "));
    EXPECT_FALSE(m_clipboard->history.back().secret);
}

TEST_F(Form1Test, ClosingWithUnsavedRecordsAsksFirst)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    // The three answers fill type, username and password, so an unsaved account exists.
    m_prompter.Answer("Mail").Answer("bob").Answer("pw");
    Trigger("Add1");
    // Emptied so that only what the closing writes is left to check.
    m_clipboard->history.clear();

    m_messages->answers.push_back(kvf::platform::Answer::Cancel);
    Trigger("Exit1");
    ASSERT_EQ(m_messages->asked.size(), 1u);
    EXPECT_EQ(m_messages->asked[0].text, QStringLiteral("Save changes to the vault?"));
    EXPECT_TRUE(m_form->isVisible()) << "Cancel keeps the window";
    // Cancel writes nothing to the clipboard; the blank is written only when the window really
    // closes.
    EXPECT_TRUE(m_clipboard->history.empty());

    m_messages->answers.push_back(kvf::platform::Answer::No);
    Trigger("Exit1");
    EXPECT_EQ(m_messages->asked.size(), 2u);
    EXPECT_FALSE(m_form->isVisible());
    ASSERT_EQ(m_clipboard->history.size(), 1u);
    EXPECT_EQ(m_clipboard->history.back().text, QStringLiteral(" "));
}

TEST_F(Form1Test, HelpAndStatusBarOpenTheirTargets)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    Trigger("ReadManual1");
    QTest::mouseClick(Child<QLabel>("StatusPanel0"), Qt::LeftButton);
    QTest::mouseClick(Child<QStatusBar>("StatusBar1"), Qt::LeftButton, {}, QPoint(300, 5));
    QTest::mouseClick(Child<QStatusBar>("StatusBar1"), Qt::RightButton);
    // Three targets are recorded for the four attempts, in this order: the manual, then the maker
    // address twice.
    EXPECT_EQ(m_shell->opened, (QStringList{QDir(m_folder.path()).filePath(QStringLiteral("help.html")),
                                            kvf::app::kMakerAddress, kvf::app::kMakerAddress}));

    Trigger("About3");
    ASSERT_EQ(m_messages->shown.size(), 1u);
    // The About box uses no icon.
    EXPECT_EQ(m_messages->shown[0].text, kvf::app::AboutText());
    EXPECT_EQ(m_messages->shown[0].caption, QStringLiteral("About This Software"));
    EXPECT_EQ(m_messages->shown[0].icon, MessageIcon::None);
}

TEST_F(Form1Test, WhatCannotBeOpenedIsNamedInAMessage)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    // Every open now fails, so each target must appear in an error message.
    m_shell->openResult = false;
    List("ListView3")->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("http://a.example")}));
    List("ListView3")->topLevelItem(0)->setSelected(true);
    Trigger("ReadManual1");
    Trigger("Goto1");
    QTest::mouseClick(Child<QLabel>("StatusPanel0"), Qt::LeftButton);
    const QString targets[] = {QDir(m_folder.path()).filePath(QStringLiteral("help.html")),
                               QStringLiteral("http://a.example"), kvf::app::kMakerAddress};
    ASSERT_EQ(m_messages->shown.size(), 3u);
    // The messages come in the order of the attempts, each starting with the quoted target.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(m_messages->shown[i].text.startsWith(QStringLiteral("\"%1\" could not be opened").arg(targets[i])))
            << m_messages->shown[i].text.toStdString();
        EXPECT_EQ(m_messages->shown[i].icon, MessageIcon::Error);
    }
}

TEST_F(Form1Test, ManualIsFoundBesideTheProgramOrInTheInstallationsShareFolder)
{
    const QString programFolder = m_folder.filePath(QStringLiteral("writable"));
    // The shared copy is looked for at ../share/doc/kvf beside the executable's folder.
    const QString share =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/doc/kvf/help.html"));
    // With no manual anywhere, the path in the program folder is returned even though the file is
    // missing.
    EXPECT_EQ(kvf::app::ManualPath(programFolder), QDir(programFolder).filePath(QStringLiteral("help.html")))
        << "none there: the program folder's is named";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(share).path()));
    QFile installed(share);
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    // The shared copy is returned with its ".." resolved by cleanPath.
    EXPECT_EQ(kvf::app::ManualPath(programFolder), QDir::cleanPath(share));
    QDir().mkpath(programFolder);
    QFile beside(QDir(programFolder).filePath(QStringLiteral("help.html")));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();
    // A copy beside the program takes precedence over the shared one.
    EXPECT_EQ(kvf::app::ManualPath(programFolder), beside.fileName());
    QFile::remove(share);
    QDir().rmpath(QFileInfo(share).path()); // and the share folder made for the test, when empty
}

TEST_F(Form1Test, RecordCommandsAreWiredToTheirLists)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    // Answers are used in the order queued, so these three lines feed Add1, Add2 and Add3 in turn.
    m_prompter.Answer("Mail").Answer("bob").Answer("pw"); // Account > Add
    m_prompter.Answer("example.org").Answer("Work");      // URL > Add
    m_prompter.Answer("call bob").Answer("24/12/2026");   // Note > Add
    Trigger("Add1");
    Trigger("Add2");
    Trigger("Add3");
    EXPECT_EQ(List("ListView1")->topLevelItem(0)->text(2), QStringLiteral("pw"));
    EXPECT_EQ(List("ListView3")->topLevelItem(0)->text(0), QStringLiteral("http://example.org"));
    EXPECT_EQ(List("ListView4")->topLevelItem(0)->text(1), QStringLiteral("24/12/2026"));

    List("ListView3")->topLevelItem(0)->setSelected(true);
    Trigger("Goto1");
    EXPECT_EQ(m_shell->opened, QStringList{QStringLiteral("http://example.org")});

    // Editing an account asks field by field; answering the first prompt and then cancelling still
    // keeps the new username.
    m_prompter.Answer("alice").Cancel();
    List("ListView1")->topLevelItem(0)->setSelected(true);
    Trigger("Edit2");
    EXPECT_EQ(List("ListView1")->topLevelItem(0)->text(1), QStringLiteral("alice"));

    // Each delete or remove acts on the selected row of its own list.
    for (const auto& [action, list] : {std::pair{"Delete1", "ListView1"}, std::pair{"Remove3", "ListView4"}}) {
        List(list)->topLevelItem(0)->setSelected(true);
        Trigger(action);
        EXPECT_EQ(List(list)->topLevelItemCount(), 0) << action;
    }
}

TEST_F(Form1Test, TheStartRegistersTheFilesListWhoseDropsAndCommandsWorkOnIt)
{
    using kvf::components::TDropFileTarget;
    Make();
    auto* target = Child<TDropFileTarget>("DropFileTarget1");
    // Before FormCreate the drop target is attached to no list.
    EXPECT_EQ(target->Target(), nullptr);
    EXPECT_EQ(target->Dragtypes, kvf::components::TDragTypes(kvf::components::dtCopy));
    EXPECT_FALSE(target->GetDataOnEnter);
    EXPECT_TRUE(target->ShowImage());
    ASSERT_EQ(m_form->FormCreate(), Form1::StartOutcome::Run);
    // One pause of 1000 ms during the start.
    EXPECT_EQ(m_sleeper->sleeps, std::vector<std::chrono::milliseconds>{1000ms});
    QTreeWidget* files = List("ListView2");
    EXPECT_EQ(target->Target(), files);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    Child<QTabWidget>("TabControl1")->setCurrentIndex(3);

    // Three files dropped on the list become three rows, in the order of the drag.
    QDir folder(m_folder.path());
    QStringList paths;
    for (const char* name : {"c.txt", "a b.txt", "b.txt"}) {
        paths << folder.filePath(QString::fromLatin1(name));
        QFile file(paths.back());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("plain text");
    }
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1]), QUrl::fromLocalFile(paths[2])});
    // The events go to the viewport, where the list receives its drags.
    QWidget* rows = files->viewport();
    const QPoint at = rows->rect().center();
    // Enter, move and drop are sent by hand in the order a real drag delivers them, with both copy
    // and move offered.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(rows, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(rows, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, {});
    QApplication::sendEvent(rows, &drop);
    // Of the two actions offered, the drop is taken as a copy.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(files->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(files->topLevelItem(i)->text(0), paths[i]);
    }

    // The context menu's commands act on the selected row.
    files->setCurrentItem(files->topLevelItem(1));
    m_prompter.Answer(QStringLiteral("key"));
    Trigger("Encrypt1");
    // Polled until the status reads File Encrypted, since it need not be set by the time trigger
    // returns.
    QTRY_COMPARE(m_form->StatusText(0), QStringLiteral("File Encrypted"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("Container/Encrypted/a b.txt"))));
    // The Encrypted folder is opened after the file is written into it.
    EXPECT_EQ(m_shell->opened.back(), folder.filePath(QStringLiteral("Container/Encrypted")));
    Trigger("Remove1");
    EXPECT_EQ(files->topLevelItemCount(), 2);

    // The copy on the second desktop has no drop target.
    m_form.reset();
    // The switcher copy leaves the drop target unattached and the files list closed to drops.
    ASSERT_EQ(Start({QStringLiteral("/k")}), Form1::StartOutcome::Run);
    EXPECT_EQ(Child<TDropFileTarget>("DropFileTarget1")->Target(), nullptr);
    EXPECT_FALSE(List("ListView2")->acceptDrops());
}

TEST_F(Form1Test, HandlerErrorIsShownAndTheProgramRunsOn)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    AddRows("ListView1", 1);
    // The open dialog answers with a file that does not exist.
    m_dialogs->openAnswers.emplace_back(m_folder.filePath(QStringLiteral("missing.KVF")));
    Trigger("Load1");
    ASSERT_EQ(m_messages->shown.size(), 1u);
    EXPECT_TRUE(m_messages->shown[0].text.startsWith(QStringLiteral("Cannot open file")))
        << m_messages->shown[0].text.toStdString();
    EXPECT_EQ(m_messages->shown[0].icon, MessageIcon::Error);
    // The failed load leaves the row that was already there.
    EXPECT_EQ(List("ListView1")->topLevelItemCount(), 1);
}

} // namespace

namespace {

TEST_F(Form1Test, CredentialAndLockCommandsReachTheGuard)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    // The form carries an icon once it is shown.
    EXPECT_FALSE(m_form->windowIcon().isNull());
    auto* row =
        new QTreeWidgetItem(QStringList{QStringLiteral("mail"), QStringLiteral(" ann "), QStringLiteral("pw1")});
    List("ListView1")->addTopLevelItem(row);
    row->setSelected(true);

    // Copying user and password marks the clipboard text secret and starts Timer1; sending the
    // password starts Timer2.
    Trigger("UserPass1");
    EXPECT_EQ(m_clipboard->history.back().text, QStringLiteral("ann  / pw1"));
    EXPECT_TRUE(m_clipboard->history.back().secret);
    EXPECT_TRUE(Child<QTimer>("Timer1")->isActive());
    Trigger("Password2");
    EXPECT_TRUE(Child<QTimer>("Timer2")->isActive());

    m_prompter.Answer(QStringLiteral("Code"));
    // Lock asks for a code and hides the window into the tray.
    Trigger("LockApp1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_form->isVisible(); }, 2000)) << "not locked into the tray";
    EXPECT_TRUE(Child<kvf::components::TSystray>("Systray1")->IconShown());
    // "cODE" unlocks a window locked with "Code", so the code is matched without regard to case,
    // and the stored code is then cleared.
    m_prompter.Answer(QStringLiteral("cODE"));
    m_form->Systray1DblClick();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->Guard().LockCode.isEmpty());
}

// A single click on the tray icon and the tray menu's Show bring the window back as a double click does:
// while locked only after the code.
TEST_F(Form1Test, TrayClickAndShowRestoreAfterTheCode)
{
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    auto* systray = Child<kvf::components::TSystray>("Systray1");
    // A single click on the tray icon, then the tray menu's Show.
    const std::function<void()> ways[] = {
        [&] { emit systray->TrayIcon()->activated(QSystemTrayIcon::Trigger); },
        [&] { Trigger("Show1"); },
    };
    for (const auto& restore : ways) {
        m_prompter.Answer(QStringLiteral("Code"));
        Trigger("LockApp1");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_form->isVisible(); }, 2000)) << "not locked into the tray";
        // A wrong code keeps the window hidden; "code" then opens it and takes the icon out of the
        // tray.
        m_prompter.Answer(QStringLiteral("wrong"));
        restore();
        EXPECT_FALSE(m_form->isVisible()) << "a wrong code showed the window";
        m_prompter.Answer(QStringLiteral("code"));
        restore();
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_FALSE(systray->IconShown());
    }
}

// With no notification area a locked window stays on the taskbar, minimised; restoring it asks for the code
// first and a wrong code minimises it again.
TEST_F(Form1Test, LockWithoutANotificationAreaKeepsTheWindowOnTheTaskbar)
{
    // Without a notification area the lock minimises the window and hides its contents instead of
    // hiding it.
    m_trayAvailable = false;
    ASSERT_EQ(Start(), Form1::StartOutcome::Run);
    m_form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    auto* contents = Child<QWidget>("TabControl1");

    m_prompter.Answer(QStringLiteral("Code"));
    Trigger("LockApp1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->isMinimized(); }, 2000));
    EXPECT_TRUE(m_form->isVisible()) << "hidden with nowhere to come back from";
    EXPECT_FALSE(Child<kvf::components::TSystray>("Systray1")->IconShown());
    EXPECT_FALSE(contents->isVisible());

    m_prompter.Answer(QStringLiteral("wrong"));
    m_form->showNormal();
    // A wrong code minimises the window again and keeps the stored code.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->isMinimized(); }, 2000)) << "a wrong code opened the window";
    EXPECT_EQ(m_form->Guard().LockCode, QStringLiteral("Code"));

    // "CODE" matches "Code" without regard to case, clears the code and shows the contents again.
    m_prompter.Answer(QStringLiteral("CODE"));
    m_form->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_form->Guard().LockCode.isEmpty(); }, 2000));
    EXPECT_FALSE(m_form->isMinimized());
    EXPECT_TRUE(contents->isVisible());
}

} // namespace
