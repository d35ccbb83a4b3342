// TSystray's states, events and defaults on the offscreen platform, with the notification area faked.
#include "components/Systray.h"
#include "platform/fake/FakeSystemTray.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindowStateChangeEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

using kvf::components::TSystray;

class SystrayTest : public ::testing::Test
{
protected:
    SystrayTest() : systray(new TSystray(&window, &tray))
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void Minimize()
    {
        window.showMinimized();
        // The platform's report of the new state arrives as a queued event.
        QCoreApplication::processEvents();
    }

    // Counts the restores the window itself is told of (the main window asks for the unlock code on one).
    class Window : public QMainWindow
    {
    public:
        int restores = 0;

    protected:
        void changeEvent(QEvent* event) override
        {
            QMainWindow::changeEvent(event);
            if (event->type() == QEvent::WindowStateChange && !isMinimized() &&
                static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowMinimized)) {
                ++restores;
            }
        }
    };

    Window window;
    kvf::platform::fake::FakeSystemTray tray;
    TSystray* systray; // owned by the window
};

TEST_F(SystrayTest, DefaultsAndObjectName)
{
    EXPECT_EQ(systray->objectName(), QStringLiteral("Systray1"));
    EXPECT_TRUE(systray->Enabled());
    EXPECT_TRUE(systray->Icon().isNull());
    EXPECT_TRUE(systray->Hint().isEmpty());
    EXPECT_EQ(systray->PopupMenu(), nullptr);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(systray->OnDblClick);
    EXPECT_TRUE(systray->OnRightClick);
    EXPECT_FALSE(systray->OnLeftClick);
}

TEST_F(SystrayTest, MinimiseMovesIntoTheTrayAndDoubleClickBringsItBack)
{
    Minimize();
    ASSERT_TRUE(systray->IconShown());
    ASSERT_NE(systray->TrayIcon(), nullptr);
    EXPECT_FALSE(window.isVisible()) << "the taskbar entry stays";
    EXPECT_TRUE(systray->TrayIcon()->toolTip().isEmpty());

    emit systray->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized()) << window.windowState().toInt();
}

TEST_F(SystrayTest, AWindowManagerReportingTheHiddenWindowRestoredLeavesItInTheTray)
{
    Minimize();
    ASSERT_TRUE(systray->IconShown());
    // What the window manager's report of the withdrawn window amounts to.
    window.setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_TRUE(systray->IconShown());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.restores, 0);
    // Disabling still puts it back on the taskbar.
    systray->SetEnabled(false);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(SystrayTest, MinimizeApplicationGoesStraightIntoTheTrayAndComesBack)
{
    systray->MinimizeApplication();
    QTRY_VERIFY(systray->IconShown());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isMinimized()) << "the program minimised the window itself";

    emit systray->TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(SystrayTest, MouseActionsRaiseTheirEventsOnlyWhileEnabled)
{
    int left = 0;
    int dbl = 0;
    int right = 0;
    systray->OnLeftClick = [&](TSystray* sender) { left += sender == systray; };
    systray->OnDblClick = [&](TSystray* sender) { dbl += sender == systray; };
    systray->OnRightClick = [&](TSystray* sender) { right += sender == systray; };
    Minimize();
    QSystemTrayIcon* icon = systray->TrayIcon();
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(right, 1);
}

// The double click that follows a click must not run its handler inside the click's handler (which may be
// asking a question in a nested event loop).
TEST_F(SystrayTest, AnActionArrivingWhileAHandlerRunsIsIgnored)
{
    int left = 0;
    int dbl = 0;
    Minimize();
    QSystemTrayIcon* icon = systray->TrayIcon();
    systray->OnDblClick = [&](TSystray*) { ++dbl; };
    systray->OnLeftClick = [&](TSystray*) {
        ++left;
        emit icon->activated(QSystemTrayIcon::DoubleClick);
    };
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(dbl, 0);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(dbl, 1) << "handled again once the first handler ended";
}

// A StatusNotifierItem host (the tray on Wayland) sends a single activation and never a double click. Its
// activation is a D-Bus call answered when the signal returns: the handler (which asks for the unlock code)
// runs after that, or the host waits for the user and times out.
TEST_F(SystrayTest, SingleActivationRestoresWhereTheTrayHasNoDoubleClick)
{
    EXPECT_FALSE(systray->SingleActivationRestores()) << "set on the offscreen platform";
    systray->SetSingleActivationRestores(true);
    int left = 0;
    systray->OnLeftClick = [&](TSystray*) { ++left; };
    systray->MinimizeApplication();
    QTest::qWait(50);
    ASSERT_TRUE(systray->IconShown());
    emit systray->TrayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(systray->IconShown()) << "handled inside the activation";
    EXPECT_FALSE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(SystrayTest, RightClickOpensThePopupMenuAndNothingWithoutOne)
{
    Minimize();
    emit systray->TrayIcon()->activated(QSystemTrayIcon::Context); // no menu: nothing happens
    auto* menu = new QMenu(&window);
    menu->addAction(QStringLiteral("Exit"));
    systray->SetPopupMenu(menu);
    emit systray->TrayIcon()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    delete menu;
    EXPECT_EQ(systray->PopupMenu(), nullptr) << "a destroyed menu is forgotten";
}

TEST_F(SystrayTest, DisabledLeavesTheWindowOnTheTaskbar)
{
    systray->SetEnabled(false);
    Minimize();
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    window.showNormal();
    systray->SetEnabled(true);
    Minimize();
    EXPECT_TRUE(systray->IconShown());
    // Disabling while in the tray puts the window back on the taskbar, still minimised.
    systray->SetEnabled(false);
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(SystrayTest, WithoutANotificationAreaMinimisingKeepsTheWindowReachable)
{
    tray.available = false;
    Minimize();
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    window.showNormal();
    systray->MinimizeApplication();
    QCoreApplication::processEvents();
    EXPECT_FALSE(systray->IconShown());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

TEST_F(SystrayTest, HintAndIconUpdateTheShownIcon)
{
    Minimize();
    systray->SetHint(QStringLiteral("Vault"));
    EXPECT_EQ(systray->TrayIcon()->toolTip(), QStringLiteral("Vault"));
    QPixmap red(16, 16);
    red.fill(Qt::red);
    systray->SetIcon(QIcon(red));
    EXPECT_FALSE(systray->TrayIcon()->icon().isNull());
    systray->SetHint(QString());
    EXPECT_TRUE(systray->TrayIcon()->toolTip().isEmpty());
}

} // namespace
