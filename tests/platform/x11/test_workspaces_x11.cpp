// The EWMH workspaces against the window manager of the end-to-end X session (openbox on Xvfb).
#include "platform/x11/X11Workspaces.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <unistd.h>

// Xlib last: its macros (Bool, Status, None) clash with Qt's and GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using kvf::platform::X11Workspaces;

// Finds the DISPLAY= line in the file that KVF_XVFB_STATE names, and mid(8) drops the "DISPLAY="
// prefix. The result is empty when the file can't be read or has no such line.
QByteArray SessionDisplay()
{
    QFile state(qEnvironmentVariable("KVF_XVFB_STATE"));
    if (!state.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : state.readAll().split('\n')) {
        if (line.startsWith("DISPLAY=")) {
            return line.mid(8);
        }
    }
    return {};
}

// Polls up to 300 times at 10 ms each, about 3 seconds, because the window manager answers
// requests asynchronously.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 300; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A top-level window of this process, made with a connection of the test's own.
class TestWindow
{
public:
    explicit TestWindow(Display* display) : m_display(display)
    {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 100, 50, 0, 0, 0);
        const unsigned long pid = static_cast<unsigned long>(getpid());
        // Tags the window with this process's pid so that FindWindowOfProcess(getpid()) can find
        // it. Xlib takes 32-bit property data as unsigned long, hence the type of `pid`.
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        // The sync makes the window and its property exist on the server before X11Workspaces, on
        // a connection of its own, looks for them.
        XSync(display, False);
    }
    ~TestWindow()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    // Copying is deleted because each copy would destroy the same window.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    void Map()
    {
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    Window id() const { return m_window; }

private:
    Display* m_display;
    Window m_window;
};

class X11WorkspacesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_name = SessionDisplay();
        // If this assertion fails, m_workspaces stays null and TearDown returns without touching
        // the session.
        ASSERT_FALSE(m_name.isEmpty()) << "no X session (KVF_XVFB_STATE)";
        m_display = XOpenDisplay(m_name.constData());
        ASSERT_NE(m_display, nullptr);
        m_workspaces = std::make_unique<X11Workspaces>(m_name);
        // Count, names and current workspace are recorded before the test changes them, so
        // TearDown can put them back.
        m_count = m_workspaces->Count();
        m_names = m_workspaces->Names();
        m_current = m_workspaces->Current();
    }
    // Other tests share the session: its workspaces are left as they were found.
    void TearDown() override
    {
        if (!m_workspaces) {
            return;
        }
        m_workspaces->Switch(m_current);
        // Asks for the old workspace count the way EWMH clients do: a client message to the root
        // window. The substructure masks make it reach the window manager.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = DefaultRootWindow(m_display);
        event.xclient.message_type = XInternAtom(m_display, "_NET_NUMBER_OF_DESKTOPS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = m_count;
        XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(m_display, False);
        // The count changes only once the window manager has acted, so the test waits for it
        // before rewriting the names.
        EXPECT_TRUE(WaitFor([this] { return m_workspaces->Count() == m_count; }));
        // _NET_DESKTOP_NAMES holds NUL-terminated UTF-8 names, one after another.
        QByteArray names;
        for (const QString& name : m_names) {
            names += name.toUtf8() + '\0';
        }
        XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_DESKTOP_NAMES", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(names.constData()), static_cast<int>(names.size()));
        XSync(m_display, False);
        // The workspaces object is released before the test's own connection is closed.
        m_workspaces.reset();
        XCloseDisplay(m_display);
    }

    QByteArray m_name;
    Display* m_display = nullptr;
    std::unique_ptr<X11Workspaces> m_workspaces;
    int m_count = 0;
    QStringList m_names;
    int m_current = 0;
};

TEST_F(X11WorkspacesTest, ReadsTheWindowManagersWorkspaces)
{
    // kNoWorkspaceError here means the workspaces are usable.
    EXPECT_EQ(m_workspaces->Availability(), kvf::platform::kNoWorkspaceError);
    EXPECT_GE(m_count, 1);
    EXPECT_GE(m_names.size(), m_count); // a window manager may keep names of removed workspaces
    EXPECT_GE(m_current, 0);
    EXPECT_LT(m_current, m_count);
}

TEST_F(X11WorkspacesTest, AddsANamedWorkspaceAtTheEndAndSwitchesToIt)
{
    const auto added = m_workspaces->Add(QStringLiteral("KVFDesktop1 ü"));
    ASSERT_EQ(added.error, kvf::platform::kNoWorkspaceError);
    // A new workspace goes at the end, so its index equals the old count.
    EXPECT_EQ(added.index, m_count);
    EXPECT_EQ(m_workspaces->Count(), m_count + 1);
    EXPECT_EQ(m_workspaces->Names().value(m_count), QStringLiteral("KVFDesktop1 ü"));
    // The names of the existing workspaces must not change when one is added.
    EXPECT_EQ(m_workspaces->Names().mid(0, m_count), m_names.mid(0, m_count));
    EXPECT_EQ(m_workspaces->Current(), m_current) << "adding must not switch";

    m_workspaces->Switch(added.index);
    EXPECT_EQ(m_workspaces->Current(), added.index);
}

TEST_F(X11WorkspacesTest, FindsAndMovesAWindowOfAProcess)
{
    const auto added = m_workspaces->Add(QStringLiteral("KVFTest"));
    ASSERT_EQ(added.error, kvf::platform::kNoWorkspaceError);

    // Placed before it is shown: it opens there.
    TestWindow early(m_display);
    // The window is moved while still unmapped, so the window manager should place it there when
    // it is mapped.
    m_workspaces->MoveWindow(early.id(), added.index);
    early.Map();
    // Mapping and the window manager's handling are asynchronous, so the test waits until the
    // window can be found.
    ASSERT_TRUE(WaitFor([&] { return m_workspaces->FindWindowOfProcess(getpid()).has_value(); }));
    EXPECT_EQ(m_workspaces->FindWindowOfProcess(getpid()), early.id());
    EXPECT_EQ(m_workspaces->WorkspaceOfWindow(early.id()), added.index);
    // Placing a window on another workspace must not switch to that workspace.
    EXPECT_EQ(m_workspaces->Current(), m_current);

    // Kept out of taskbars while shown.
    m_workspaces->SkipTaskbar(early.id());
    // Reads up to 64 atoms of _NET_WM_STATE and looks for the skip-taskbar atom. The data is freed
    // whether or not the atom was found.
    EXPECT_TRUE(WaitFor([&] {
        const Atom skip = XInternAtom(m_display, "_NET_WM_STATE_SKIP_TASKBAR", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_display, early.id(), XInternAtom(m_display, "_NET_WM_STATE", False), 0, 64, False,
                               XA_ATOM, &type, &format, &count, &remaining, &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            found = std::find(atoms, atoms + count, skip) != atoms + count;
        }
        if (data) {
            XFree(data);
        }
        return found;
    }));

    // Moved while shown.
    m_workspaces->MoveWindow(early.id(), 0);
    // Moving a window that is already shown also goes through the window manager, so the test
    // waits for the change.
    EXPECT_TRUE(WaitFor([&] { return m_workspaces->WorkspaceOfWindow(early.id()) == 0; }));

    EXPECT_FALSE(m_workspaces->FindWindowOfProcess(0x7FFFFFF0).has_value());
    EXPECT_FALSE(m_workspaces->WorkspaceOfWindow(0x1FFFFFFF).has_value()) << "an unknown window is no error";
}

TEST(X11WorkspacesNoDisplay, ReportsTheMissingDisplay)
{
    // A display number with no server behind it, so every call must report kNoDisplay or return an
    // empty result.
    X11Workspaces workspaces(":65000");
    EXPECT_EQ(workspaces.Availability(), kvf::platform::kNoDisplay);
    EXPECT_EQ(workspaces.Add(QStringLiteral("x")).error, kvf::platform::kNoDisplay);
    EXPECT_EQ(workspaces.Count(), 0);
    EXPECT_TRUE(workspaces.Names().isEmpty());
    EXPECT_EQ(workspaces.Current(), -1);
    workspaces.Switch(0);
    EXPECT_FALSE(workspaces.FindWindowOfProcess(getpid()).has_value());
}

} // namespace
