/*
 * Tests VirtualDesktop, which adds or reuses a workspace named "KVFDesktop1", starts a terminal
 * and moves it there, switches to it by starting another copy of the program, and switches back
 * after a Yes/No question. It also tests TForm3, the small switch-button window that the copy
 * shows. The fixture builds VirtualDesktop over recording workspaces, processes and message boxes,
 * a status list, the program path, own pid 4242, an optional starter pid and terminals tried in
 * order. Tests preset workspace state, call CreateVirtualDesktop, Switch, SwitchBack or
 * ShowSwitcher, and compare the recorded moves, switches, started processes and statuses.
 */
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/FakeOverlays.h"
#include "platform/fake/FakeProcesses.h"
#include "platform/fake/FakeWorkspaces.h"
#include "tools/gui/Form3.h"
#include "tools/gui/VirtualDesktop.h"

#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using kvf::platform::MessageIcon;
using kvf::tools::TForm3;
using kvf::tools::VirtualDesktop;
namespace fake = kvf::platform::fake;
namespace platform = kvf::platform;

class VirtualDesktopTest : public ::testing::Test
{
protected:
    // Builds a fresh VirtualDesktop each call. starter is the pid of the instance that started
    // this one, and SwitchBack uses it to find where to return; the workspace state preset before
    // this call is what the desktop sees.
    VirtualDesktop& Desktop(std::optional<std::int64_t> starter = std::nullopt)
    {
        m_desktop = std::make_unique<VirtualDesktop>(VirtualDesktop::Context{
            .workspaces = &m_workspaces,
            .processes = &m_processes,
            .messages = &m_messages,
            .setStatus = [this](const QString& text) { m_status << text; },
            .programPath = QStringLiteral("/opt/my kvf/kvf"),
            .ownPid = 4242,
            .starterPid = starter,
            .terminals = {QStringLiteral("x-terminal-emulator"), QStringLiteral("myterm")},
        });
        return *m_desktop;
    }
    // Dereferences m_desktop, so Desktop must have run first.
    void Create() { m_desktop->CreateVirtualDesktop(); }

    fake::FakeWorkspaces m_workspaces;
    fake::FakeProcesses m_processes;
    fake::FakeMessageBoxes m_messages;
    QStringList m_status;
    std::unique_ptr<VirtualDesktop> m_desktop;
};

TEST_F(VirtualDesktopTest, FailureCodeIsUpperCaseHexadecimal)
{
    // Codes are written in upper-case hexadecimal: 5 is 5 either way, 1400 = 5*256 + 7*16 + 8
    // gives "578", and 1450 = 5*256 + 10*16 + 10 gives "5AA".
    EXPECT_EQ(VirtualDesktop::FailureText(5), QStringLiteral("Failed to create desktop! (5)"));
    EXPECT_EQ(VirtualDesktop::FailureText(1400), QStringLiteral("Failed to create desktop! (578)"));
    EXPECT_EQ(VirtualDesktop::FailureText(1450), QStringLiteral("Failed to create desktop! (5AA)"));
}

// Starting on workspace 1, the new name is appended at index 2, which becomes the handle, while 1
// is kept as the previous desktop. The first terminal in the list starts with no arguments, and
// because its window 0x5000 is already known, it is moved to workspace 2 at once.
TEST_F(VirtualDesktopTest, CreateAddsTheWorkspaceAndPutsATerminalOnIt)
{
    m_workspaces.current = 1;
    m_processes.nextPid = 700;
    m_workspaces.windowOfProcess[700] = 0x5000;
    Desktop();
    Create();
    EXPECT_EQ(m_workspaces.names, (QStringList{"1", "2", "KVFDesktop1"}));
    EXPECT_EQ(m_desktop->VirtualDesktopHandle, 2);
    EXPECT_EQ(m_desktop->PreviousDesktopHandle, 1);
    EXPECT_EQ(m_status, QStringList{"Virtual Desktop Created"});
    ASSERT_EQ(m_processes.started.size(), 1U);
    EXPECT_EQ(m_processes.started[0].program, QStringLiteral("x-terminal-emulator"));
    EXPECT_TRUE(m_processes.started[0].arguments.isEmpty());
    EXPECT_EQ(m_workspaces.moves, (std::vector<std::pair<platform::WindowId, int>>{{0x5000, 2}}));
    // The user stays on the workspace they were on.
    EXPECT_TRUE(m_workspaces.switches.empty());
    EXPECT_EQ(m_workspaces.current, 1);
}

// The terminal's window is unknown when Create runs, so nothing moves yet; the desktop is expected
// to keep looking, and qWaitFor runs the event loop for up to 2000 ms until the move is recorded.
TEST_F(VirtualDesktopTest, TheTerminalWindowIsMovedOnceItAppears)
{
    m_processes.nextPid = 701;
    Desktop();
    Create();
    EXPECT_TRUE(m_workspaces.moves.empty());
    m_workspaces.windowOfProcess[701] = 0x6000;
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_workspaces.moves.empty(); }, 2000));
    EXPECT_EQ(m_workspaces.moves.front(), (std::pair<platform::WindowId, int>{0x6000, 2}));
}

// The second call only reports; one add, three names and one terminal prove nothing was repeated.
TEST_F(VirtualDesktopTest, CreateTwiceReportsAndStartsNothingMore)
{
    Desktop();
    Create();
    Create();
    EXPECT_EQ(m_status.last(), QStringLiteral("Error - Desktop Already Created!"));
    EXPECT_EQ(m_workspaces.adds, 1);
    EXPECT_EQ(m_workspaces.names.size(), 3);
    EXPECT_EQ(m_processes.started.size(), 1U);
}

TEST_F(VirtualDesktopTest, ANameKeptForARemovedWorkspaceIsNoWorkspace)
{
    // The name list still carries "KVFDesktop1" at index 2, but m_workspaces.removed marks a
    // workspace as gone, so the kept name must not be taken as a live workspace.
    m_workspaces.names = {"1", "2", "KVFDesktop1"};
    m_workspaces.removed = 1;
    Desktop();
    // With no workspace found, Switch neither switches nor starts a copy.
    m_desktop->Switch();
    EXPECT_TRUE(m_workspaces.switches.empty());
    EXPECT_TRUE(m_processes.started.empty());
    Create();
    EXPECT_EQ(m_workspaces.adds, 1);
}

// An existing "KVFDesktop1" at index 1 is reused: nothing is added, the handle is 1, and a
// terminal is still started on it.
TEST_F(VirtualDesktopTest, AWorkspaceLeftByAnEarlierRunIsTakenAgain)
{
    m_workspaces.names = {"1", "KVFDesktop1", "3"};
    Desktop();
    Create();
    EXPECT_EQ(m_workspaces.adds, 0);
    EXPECT_EQ(m_desktop->VirtualDesktopHandle, 1);
    EXPECT_EQ(m_processes.started.size(), 1U);
}

// availability and refuseAdd set how the window manager answers; status is the one line expected.
struct FailureCase
{
    const char* name;
    unsigned availability;
    bool refuseAdd;
    const char* status;
};

class VirtualDesktopFailure : public VirtualDesktopTest, public ::testing::WithParamInterface<FailureCase>
{
};

// A failed Create leaves the handle empty, so Switch afterwards finds nothing and adds no status
// line. Because the handle stays empty, a later Create is not refused as "already created" and
// succeeds once the window manager can add the workspace.
TEST_P(VirtualDesktopFailure, ReportsTheCodeAndChangesNothing)
{
    const FailureCase& c = GetParam();
    m_workspaces.availability = c.availability;
    m_workspaces.refuseAdd = c.refuseAdd;
    Desktop();
    Create();
    EXPECT_EQ(m_status, QStringList{QString::fromLatin1(c.status)});
    EXPECT_FALSE(m_desktop->VirtualDesktopHandle);
    EXPECT_TRUE(m_processes.started.empty());
    EXPECT_TRUE(m_workspaces.switches.empty());

    // Switch then does nothing visible and says nothing.
    m_desktop->Switch();
    EXPECT_TRUE(m_workspaces.switches.empty());
    EXPECT_TRUE(m_processes.started.empty());
    EXPECT_EQ(m_status.size(), 1);

    // Create may be tried again once the window manager can do it.
    m_workspaces.availability = platform::kNoWorkspaceError;
    m_workspaces.refuseAdd = false;
    Create();
    EXPECT_EQ(m_status.last(), QStringLiteral("Virtual Desktop Created"));
}

// The three cases expect the codes 1, 2 and 3 in the status text.
INSTANTIATE_TEST_SUITE_P(
    Codes, VirtualDesktopFailure,
    ::testing::Values(FailureCase{"no_display", platform::kNoDisplay, false, "Failed to create desktop! (1)"},
                      FailureCase{"no_workspaces", platform::kNoWorkspaceSupport, false,
                                  "Failed to create desktop! (2)"},
                      FailureCase{"not_added", platform::kNoWorkspaceError, true, "Failed to create desktop! (3)"}),
    [](const auto& info) { return info.param.name; });

// The first terminal fails to start, so the next one in the list is tried; only the start that
// worked is recorded.
TEST_F(VirtualDesktopTest, TerminalFallsBackAndAFailedStartIsNotReported)
{
    m_processes.failing = QStringList{"x-terminal-emulator"};
    Desktop();
    Create();
    ASSERT_EQ(m_processes.started.size(), 1U);
    EXPECT_EQ(m_processes.started[0].program, QStringLiteral("myterm"));

    // Resetting the handle lets Create run again instead of reporting that the desktop already
    // exists.
    m_desktop->VirtualDesktopHandle.reset();
    m_processes.failing << "myterm";
    // With every terminal failing, the status still says the desktop was created and no process is
    // added.
    Create();
    EXPECT_EQ(m_status.last(), QStringLiteral("Virtual Desktop Created"));
    EXPECT_EQ(m_processes.started.size(), 1U);
}

// started[0] is the terminal from Create, so the copies are at indices 1 and 2. Each Switch
// switches to workspace 2 again and starts another copy with "/k", passing its own pid 4242 in
// KVF_SWITCH_BACK_PID so the copy knows its starter. Switch adds no status line.
TEST_F(VirtualDesktopTest, SwitchMakesTheWorkspaceCurrentAndStartsACopyEachTime)
{
    Desktop();
    Create();
    m_desktop->Switch();
    m_desktop->Switch();
    EXPECT_EQ(m_workspaces.switches, (std::vector<int>{2, 2}));
    EXPECT_EQ(m_workspaces.current, 2);
    ASSERT_EQ(m_processes.started.size(), 3U);
    for (int i : {1, 2}) {
        EXPECT_EQ(m_processes.started[i].program, QStringLiteral("/opt/my kvf/kvf"));
        EXPECT_EQ(m_processes.started[i].arguments, QStringList{"/k"});
        EXPECT_EQ(m_processes.started[i].environment, QStringList{"KVF_SWITCH_BACK_PID=4242"});
    }
    EXPECT_EQ(m_status, QStringList{"Virtual Desktop Created"});
}

// starterWindowKnown and starterWorkspace describe the starter's window; expected is the
// workspace, and handle, after Yes.
struct SwitchBackCase
{
    const char* name;
    std::optional<std::int64_t> starter;
    bool starterWindowKnown;
    std::optional<int> starterWorkspace;
    int expected;
};

class VirtualDesktopSwitchBack : public VirtualDesktopTest, public ::testing::WithParamInterface<SwitchBackCase>
{
};

// "KVFDesktop1" sits at index 3 and workspace 3 is current. After Yes, the desktop is expected to
// go to the workspace of the starter's window. Only "starter_on_2" has a starter whose window
// exists and lies on one workspace, so it goes to 2. A missing starter, a window gone, or a window
// with no single workspace all fall back to 0; even when window 77 lies on workspace 2, no starter
// pid means 0.
TEST_P(VirtualDesktopSwitchBack, YesReturnsToTheStartersWorkspace)
{
    const SwitchBackCase& c = GetParam();
    m_workspaces.names = {"1", "2", "3", "KVFDesktop1"};
    m_workspaces.current = 3;
    if (c.starterWindowKnown) {
        m_workspaces.windowOfProcess[77] = 0x77;
        if (c.starterWorkspace) {
            m_workspaces.workspaceOfWindow[0x77] = *c.starterWorkspace;
        }
    }
    Desktop(c.starter);
    m_messages.answers = {platform::Answer::Yes};
    EXPECT_TRUE(m_desktop->SwitchBack());
    EXPECT_EQ(m_workspaces.current, c.expected);
    EXPECT_EQ(m_desktop->VirtualDesktopHandle, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, VirtualDesktopSwitchBack,
                         ::testing::Values(SwitchBackCase{"starter_on_2", 77, true, 2, 2},
                                           SwitchBackCase{"starter_gone", 77, false, std::nullopt, 0},
                                           SwitchBackCase{"starter_on_all", 77, true, std::nullopt, 0},
                                           SwitchBackCase{"no_starter", std::nullopt, true, 2, 0}),
                         [](const auto& info) { return info.param.name; });

// No returns false, switches nothing and leaves the handle empty; the question is shown exactly
// once with this caption, text and icon.
TEST_F(VirtualDesktopTest, NoKeepsEverything)
{
    m_workspaces.names = {"1", "KVFDesktop1"};
    m_workspaces.current = 1;
    Desktop(77);
    m_messages.answers = {platform::Answer::No};
    EXPECT_FALSE(m_desktop->SwitchBack());
    EXPECT_TRUE(m_workspaces.switches.empty());
    EXPECT_FALSE(m_desktop->VirtualDesktopHandle);
    ASSERT_EQ(m_messages.shown.size(), 1U);
    EXPECT_EQ(m_messages.shown[0].caption, QStringLiteral("Are you Sure ??"));
    EXPECT_EQ(m_messages.shown[0].text,
              QStringLiteral("Make Sure You Close all Running Apps Before Switching Back to The Default Desktop"));
    EXPECT_EQ(m_messages.shown[0].icon, MessageIcon::Information);
}

// The switch button window of the copy.
class Form3Test : public VirtualDesktopTest
{
protected:
    // switchBack goes through m_desktop, so Desktop must run before the button is clicked;
    // closeMainWindow closes m_mainWindow. With overlays given, the form shows its button as an
    // overlay.
    std::unique_ptr<TForm3> MakeForm3(platform::Overlays* overlays = nullptr)
    {
        return std::make_unique<TForm3>(TForm3::Context{
            .switchBack = [this] { return m_desktop->SwitchBack(); },
            .closeMainWindow = [this] { m_mainWindow.close(); },
            .overlays = overlays,
        });
    }
    QWidget m_mainWindow;
};

TEST_F(Form3Test, IsBuiltAsDescribed)
{
    auto form = MakeForm3();
    EXPECT_EQ(form->objectName(), QStringLiteral("Form3"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(146, 33));
    EXPECT_EQ(form->pos(), QPoint(467, -2));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // Tool is the window type, checked through the type mask; opacity 170 of 255 is compared
    // within 0.01.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar entry
    EXPECT_NEAR(form->windowOpacity(), 170.0 / 255.0, 0.01);
    auto* button = form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("[KVF]Switch Desktop"));
    EXPECT_EQ(button->geometry(), QRect(0, 0, 145, 33));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_TRUE(button->font().bold());
    EXPECT_EQ(button->font().pixelSize(), 11);
    EXPECT_EQ(button->font().family(), QStringLiteral("Verdana"));
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 300);
    EXPECT_FALSE(timer->isActive());
}

// "KVFDesktop1" is at index 1, so the button window is expected there.
TEST_F(Form3Test, FirstTickHidesTheMainWindowAndShowsTheButtonOnTheWorkspace)
{
    m_workspaces.names = {"1", "KVFDesktop1"};
    Desktop(77);
    auto form = MakeForm3();
    QTimer timer3;
    timer3.start(1000);
    m_mainWindow.show();
    // ShowSwitcher is expected to stop timer3, hide the main window, show the form, start its 300
    // ms Timer1, move the form's own window to workspace 1 and keep it out of the taskbar.
    m_desktop->ShowSwitcher(timer3, m_mainWindow, form.get());
    EXPECT_FALSE(timer3.isActive());
    EXPECT_FALSE(m_mainWindow.isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    ASSERT_EQ(m_workspaces.moves.size(), 1U);
    EXPECT_EQ(m_workspaces.moves[0].first, form->winId());
    EXPECT_EQ(m_workspaces.moves[0].second, 1);
    EXPECT_EQ(m_workspaces.skipTaskbar, std::vector<platform::WindowId>{form->winId()});
}

// No leaves the button visible and stays on workspace 1. Yes closes the main window through the
// callback, hides the button, stops Timer1 and, with the starter's window unknown, goes to
// workspace 0.
TEST_F(Form3Test, ButtonClosesTheCopyOnlyAfterYes)
{
    m_workspaces.names = {"1", "KVFDesktop1"};
    m_workspaces.current = 1;
    Desktop(77);
    auto form = MakeForm3();
    QTimer timer3;
    m_desktop->ShowSwitcher(timer3, m_mainWindow, form.get());
    auto* button = form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"));

    m_messages.answers = {platform::Answer::No};
    button->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(m_workspaces.current, 1);

    m_mainWindow.show();
    m_messages.answers = {platform::Answer::Yes};
    button->click();
    EXPECT_FALSE(m_mainWindow.isVisible()); // closed through its own close handling
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    EXPECT_EQ(m_workspaces.current, 0);
}

// Where windows cannot place themselves the button is an overlay at its place: nothing for the window
// manager to move or keep out of the taskbar, and it goes once Yes closed it.
TEST_F(Form3Test, AsAnOverlayTheButtonIsShownAtItsPlaceAndNoWindowIsMoved)
{
    // The overlay is made when the form is built, and the form stays off screen
    // (WA_DontShowOnScreen). ShowSwitcher gives the overlay the form's own place and size, 467,-2
    // and 146x33, and at least one update, while no window is moved or kept out of the taskbar.
    // After Yes the overlay is destroyed and workspace 0 becomes current.
    m_workspaces.names = {"1", "KVFDesktop1"};
    m_workspaces.current = 1;
    Desktop(77);
    fake::FakeOverlays overlays;
    auto form = MakeForm3(&overlays);
    ASSERT_EQ(overlays.made.size(), 1U);
    EXPECT_TRUE(form->ShownAsOverlay());
    EXPECT_TRUE(form->testAttribute(Qt::WA_DontShowOnScreen));
    QTimer timer3;
    m_desktop->ShowSwitcher(timer3, m_mainWindow, form.get());
    const auto& record = *overlays.made[0];
    EXPECT_EQ(record.bounds, std::vector<QRect>{QRect(467, -2, 146, 33)});
    EXPECT_GE(record.updates, 1);
    EXPECT_TRUE(m_workspaces.moves.empty());
    EXPECT_TRUE(m_workspaces.skipTaskbar.empty());

    m_messages.answers = {platform::Answer::Yes};
    form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
    EXPECT_TRUE(record.destroyed);
    EXPECT_EQ(m_workspaces.current, 0);
}

} // namespace
