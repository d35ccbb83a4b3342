/*
 * Tests of TSlidePopUp and the TfrmSlidePopUp windows it opens, run on a manual clock with a faked
 * shell, faked screens and faked overlays, so every slide step can be checked at exact pixel
 * positions. Each test gets a fresh component whose timers come from the clock, so time moves only
 * when a test calls Advance. Show opens one window and checks that it was added. Flush runs the
 * deferred deletes that actually free closed windows. The tests cover defaults, slide geometry,
 * the cascading stack and its limit, each panel edge, overlays, background and icon drawing, click
 * routing, the hover font and Blend's rounding.
 */
#include "components/SlidePopUp.h"
#include "platform/fake/FakeOverlays.h"
#include "platform/fake/FakeScreens.h"
#include "platform/fake/FakeShell.h"
#include "tests/components/ManualClock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvf::components::Blend;
using kvf::components::TaskbarSide;
using kvf::components::TfrmSlidePopUp;
using kvf::components::TSlidePopUp;
using kvf::components::TSlidePopupOption;
namespace fake = kvf::platform::fake;

// The whole screen rectangle, which every work area set by the fixture keeps, and which the
// overlay test expects to be handed to the overlay.
const QRect kScreen(0, 0, 1024, 768);

class SlidePopUpTest : public ::testing::Test
{
protected:
    // The factory is installed before any popup exists, so each window's scroll, exit and
    // scroll-down timers fire only inside m_clock.Advance and every step lands on a known
    // millisecond.
    SlidePopUpTest() { m_popup.SetTimerFactory(m_clock.Factory()); }

    // Deleting the closed windows here lets a test's deferred deletes run before the fixture's
    // members, the component among them, are destroyed.
    void TearDown() override { Flush(); }

    // Frees the windows that have closed.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Uses EXPECT rather than ASSERT because an ASSERT cannot return a value. Returns nullptr when
    // nothing was added, so callers can ASSERT_NE before dereferencing.
    TfrmSlidePopUp* Show()
    {
        // Counting before and after proves ShowPopUp added exactly one window, and that the
        // returned back() is the new one.
        const auto before = m_popup.Windows().size();
        EXPECT_TRUE(m_popup.ShowPopUp());
        const auto windows = m_popup.Windows();
        EXPECT_EQ(windows.size(), before + 1);
        return windows.empty() ? nullptr : windows.back();
    }

    // Runs the slide out of every window to its end.
    void SlideOut() { m_clock.Advance(25 * 20); }

    // A work area smaller than kScreen marks where a panel reserves space. For example, {0, 0,
    // 1024, 738} leaves a 30-pixel strip at the bottom.
    void SetWorkArea(const QRect& work) { m_screens.areas = kvf::platform::ScreenAreas{kScreen, work}; }

    fake::FakeShell m_shell;
    fake::FakeScreens m_screens;
    kvf::components::testing::ManualClock m_clock;
    TSlidePopUp m_popup{nullptr, &m_shell, &m_screens, QStringLiteral("/opt/kvf")};
};

TEST_F(SlidePopUpTest, DefaultsAndTheManualAsTheAddress)
{
    EXPECT_EQ(m_popup.URL, QStringLiteral("file:///opt/kvf/help.html"));
    EXPECT_EQ(m_popup.Width, 148);
    EXPECT_EQ(m_popup.Height, 121);
    EXPECT_EQ(m_popup.TimeOut, 10);
    // The scroll speed is the number of pixels each 25 ms step adds or removes, as the slide tests
    // below show.
    EXPECT_EQ(int(m_popup.ScrollSpeed), 9);
    EXPECT_EQ(m_popup.GradientColor1.Resolve(), QColor(153, 204, 255));
    EXPECT_EQ(m_popup.GradientColor2.Resolve(), QColor(Qt::white));
    EXPECT_TRUE(m_popup.HoverFont.font.underline());
    EXPECT_EQ(m_popup.HoverFont.color.Resolve(), QColor(Qt::blue));
    EXPECT_TRUE(m_popup.TitleFont.font.bold());
    EXPECT_EQ(m_popup.Options, TSlidePopupOption::spAutoOpenURL | TSlidePopupOption::spCascadePopups |
                                   TSlidePopupOption::spAllowScroll | TSlidePopupOption::spAllowHyperlink);
    // TScrollSpeed clamps its argument into 1..50: 0 becomes 1 and 90 becomes 50.
    EXPECT_EQ(int(kvf::components::TScrollSpeed(0)), 1);
    EXPECT_EQ(int(kvf::components::TScrollSpeed(90)), 50);
}

TEST_F(SlidePopUpTest, FirstPopupSlidesUpStaysTenSecondsSlidesDownAndCloses)
{
    TfrmSlidePopUp* window = Show();
    ASSERT_NE(window, nullptr);
    // QPointer becomes null when the window is deleted, which lets the end of the test check that
    // closing frees the window.
    QPointer<TfrmSlidePopUp> alive(window);
    EXPECT_EQ(window->Edge, TaskbarSide::Bottom);
    EXPECT_TRUE(window->isVisible());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(window->windowType(), Qt::Tool); // no taskbar button
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));

    // A one-pixel line at the popup's bottom edge that grows upward by 9 pixels every 25 ms.
    EXPECT_EQ(window->Bounds(), QRect(860, 736, 148, 1));
    std::vector<int> heights;
    // The 50-step bound stops the loop if the scroll timer never ends.
    while (window->tmrScroll->Active() && heights.size() < 50) {
        m_clock.Advance(25);
        heights.push_back(window->Bounds().height());
    }
    // Each step adds 9 to the 1-pixel start (1 + 9k). After 118, a full step would give 127, so
    // the last step is clipped to Height, 121.
    EXPECT_EQ(heights, (std::vector<int>{10, 19, 28, 37, 46, 55, 64, 73, 82, 91, 100, 109, 118, 121}));
    // Right edge 16 pixels left of the work area's right, bottom 2 pixels above its bottom (738).
    EXPECT_EQ(window->Bounds(), QRect(860, 615, 148, 121));
    // The window's real geometry follows Bounds, so the widget itself was moved and not only the
    // stored rectangle.
    EXPECT_EQ(window->geometry(), window->Bounds());

    EXPECT_TRUE(window->tmrExit->Active());
    // TimeOut is in seconds: 10 becomes 10000 ms on the exit timer.
    EXPECT_EQ(window->tmrExit->Interval(), 10000);
    // One millisecond short of the timeout nothing has moved; the next millisecond fires the exit
    // timer and starts the scroll-down timer.
    m_clock.Advance(9999);
    EXPECT_FALSE(window->tmrScrollDown->Active());
    EXPECT_EQ(window->Bounds(), QRect(860, 615, 148, 121));
    m_clock.Advance(1);
    EXPECT_TRUE(window->tmrScrollDown->Active());

    heights.clear();
    // alive guards against reading a deleted window, and the 50-step bound against a slide that
    // never ends.
    while (alive && window->isVisible() && heights.size() < 50) {
        m_clock.Advance(25);
        if (window->isVisible()) {
            heights.push_back(window->Bounds().height());
            EXPECT_EQ(window->Bounds().bottom(), 735) << "shrinks toward its bottom edge";
        }
    }
    // Each step removes 9 from 121, down to 4. The next step has no height left, so the window
    // hides instead of drawing.
    EXPECT_EQ(heights, (std::vector<int>{112, 103, 94, 85, 76, 67, 58, 49, 40, 31, 22, 13, 4}));
    // Closing gives its place in the stack back, so the count of open popups returns to zero.
    EXPECT_EQ(m_popup.OpenCount, 0);
    Flush();
    EXPECT_TRUE(alive.isNull()) << "a closed popup frees itself";
}

// Cascaded popups stand 123 pixels apart (121 high plus a 2-pixel gap), counted up from the base
// position.
TEST_F(SlidePopUpTest, SecondPopupStandsHigherAndTheStackStartsOverOnceAllClosed)
{
    TfrmSlidePopUp* first = Show();
    TfrmSlidePopUp* second = Show();
    ASSERT_TRUE(first && second);
    SlideOut();
    EXPECT_EQ(first->Bounds().top(), 615);
    // The second window is one slot higher: 615 - 123 = 492.
    EXPECT_EQ(second->Bounds().top(), 615 - 123);
    EXPECT_EQ(second->CascadeOffset, 123);
    EXPECT_EQ(m_popup.OpenCount, 2);

    // A click closes the lower one; the next goes above the one still open, never over it.
    QTest::mouseClick(first->imgGradient, Qt::LeftButton);
    // The count is read after the deferred delete has run, when the clicked window is gone.
    Flush();
    EXPECT_EQ(m_popup.OpenCount, 1);
    // The third window skips the slot freed by the first and stands at 615 - 246 = 369, clear of
    // the second.
    TfrmSlidePopUp* third = Show();
    SlideOut();
    EXPECT_EQ(third->Bounds().top(), 615 - 2 * 123);
    EXPECT_FALSE(third->Bounds().intersects(second->Bounds()));

    // A left click on the title and a right click on the background both close a window.
    QTest::mouseClick(second->lblTitle, Qt::LeftButton);
    QTest::mouseClick(third->imgGradient, Qt::RightButton);
    Flush();
    EXPECT_EQ(m_popup.OpenCount, 0);
    // With no window open, the next popup starts again at the base position.
    EXPECT_TRUE(m_popup.Windows().empty());
    TfrmSlidePopUp* again = Show();
    SlideOut();
    EXPECT_EQ(again->Bounds(), QRect(860, 615, 148, 121));
}

// Tops fall by 123 from 615 to 0. A seventh would stand at -123, above the work area, so ShowPopUp
// returns false and adds nothing.
TEST_F(SlidePopUpTest, SixFitAboveAWorkAreaEndingAt738AndTheSeventhIsRefused)
{
    std::vector<int> tops;
    for (int i = 0; i < 6; ++i) {
        Show();
    }
    SlideOut();
    // Windows() lists the popups oldest first, the same order as the expected tops.
    for (const TfrmSlidePopUp* window : m_popup.Windows()) {
        tops.push_back(window->Bounds().top());
    }
    EXPECT_EQ(tops, (std::vector<int>{615, 492, 369, 246, 123, 0}));
    EXPECT_FALSE(m_popup.ShowPopUp());
    EXPECT_EQ(m_popup.Windows().size(), 6u);
    EXPECT_EQ(m_popup.OpenCount, 6);
}

// One panel layout, with the positions the first two popups must take along it.
struct EdgeCase
{
    // Also used as the generated test's name.
    std::string name;
    QRect work;
    TaskbarSide edge;
    QRect line;      // the first popup when it appears
    QRect shown;     // ... once it has slid out
    QRect firstStep; // ... one step into sliding back
    int secondTop;   // the second popup's top once slid out
    int fit;         // how many fit at once
};

class SlidePopUpEdgeTest : public SlidePopUpTest, public ::testing::WithParamInterface<EdgeCase>
{
};

// Worked examples from the table: a 40-pixel left panel puts x at 40 + 16 = 56 and y at 768 - 2 -
// 121 = 645, starting from a 1-pixel-wide column. A right panel puts x at 984 - 16 - 148 = 820,
// with the column at 968, the popup's right edge. A top panel puts the top at 30 + 2 = 32 and the
// second popup at 32 + 123 = 155.
TEST_P(SlidePopUpEdgeTest, PlacesSlidesAndStacksAlongThePanel)
{
    const EdgeCase& c = GetParam();
    // Set before the first Show, because the edge and base position are chosen when a popup opens.
    SetWorkArea(c.work);
    TfrmSlidePopUp* first = Show();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Edge, c.edge);
    EXPECT_EQ(first->Bounds(), c.line);
    TfrmSlidePopUp* second = Show();
    SlideOut();
    EXPECT_EQ(first->Bounds(), c.shown);
    EXPECT_EQ(second->Bounds().top(), c.secondTop);

    // Waits for the first popup's timeout, and stops at 20 s of clock time in case the scroll-down
    // timer never starts.
    while (!first->tmrScrollDown->Active() && m_clock.Now() < 20'000) {
        m_clock.Advance(25);
    }
    // One step into the slide back: 9 pixels shrink off the side away from the panel, so a bottom
    // popup's top moves from 615 to 624.
    m_clock.Advance(25);
    EXPECT_EQ(first->Bounds(), c.firstStep);

    // Starts at 2 because two popups are already open. The bound of 20 stops the loop if ShowPopUp
    // never refuses.
    int shown = 2;
    while (m_popup.ShowPopUp() && shown < 20) {
        ++shown;
    }
    // With panels at the top and bottom, tops run 617, 494, 371, 248, 125. The next would be 2,
    // above the work area's top of 27, so only 5 fit.
    EXPECT_EQ(shown, c.fit);
    SlideOut();
    for (const TfrmSlidePopUp* window : m_popup.Windows()) {
        // No popup, whichever edge it stacks from, may reach outside the work area.
        EXPECT_TRUE(c.work.contains(window->Bounds())) << window->Bounds().top();
    }
}

// Screen 1024 x 768; the popup is 148 x 121, 16 pixels from the side and 2 from the edge, 123 apart.
INSTANTIATE_TEST_SUITE_P(Edges, SlidePopUpEdgeTest,
                         ::testing::Values(EdgeCase{"Bottom",
                                                    {0, 0, 1024, 738},
                                                    TaskbarSide::Bottom,
                                                    {860, 736, 148, 1},
                                                    {860, 615, 148, 121},
                                                    {860, 624, 148, 112},
                                                    492,
                                                    6},
                                           EdgeCase{"Top",
                                                    {0, 30, 1024, 738},
                                                    TaskbarSide::Top,
                                                    {860, 32, 148, 1},
                                                    {860, 32, 148, 121},
                                                    {860, 32, 148, 112},
                                                    155,
                                                    6},
                                           EdgeCase{"Left",
                                                    {40, 0, 984, 768},
                                                    TaskbarSide::Left,
                                                    {56, 645, 1, 121},
                                                    {56, 645, 148, 121},
                                                    {56, 645, 139, 121},
                                                    522,
                                                    6},
                                           EdgeCase{"Right",
                                                    {0, 0, 984, 768},
                                                    TaskbarSide::Right,
                                                    {968, 645, 1, 121},
                                                    {820, 645, 148, 121},
                                                    {829, 645, 139, 121},
                                                    522,
                                                    6},
                                           // No panel reserves space: bottom-right all the same.
                                           EdgeCase{"NoPanel",
                                                    {0, 0, 1024, 768},
                                                    TaskbarSide::Bottom,
                                                    {860, 766, 148, 1},
                                                    {860, 645, 148, 121},
                                                    {860, 654, 148, 112},
                                                    522,
                                                    6},
                                           // Panels at the top (27) and the bottom (28): the bigger cut wins, and the
                                           // stack stops below the top panel instead of running under it.
                                           EdgeCase{"TopAndBottomPanels",
                                                    {0, 27, 1024, 713},
                                                    TaskbarSide::Bottom,
                                                    {860, 738, 148, 1},
                                                    {860, 617, 148, 121},
                                                    {860, 626, 148, 112},
                                                    494,
                                                    5}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// Without screen areas there is no edge, so the popup neither slides nor cascades nor times out.
TEST_F(SlidePopUpTest, WithoutAScreenThePopupStaysPutUntilClicked)
{
    m_screens.areas.reset();
    TfrmSlidePopUp* window = Show();
    ASSERT_NE(window, nullptr);
    QPointer<TfrmSlidePopUp> alive(window);
    EXPECT_EQ(window->Edge, TaskbarSide::None);
    const QRect where = window->Bounds();
    EXPECT_EQ(where.size(), QSize(148, 121));
    // Without a work area, no stack limit applies, so a second popup is still accepted.
    EXPECT_TRUE(m_popup.ShowPopUp()) << "always room";
    EXPECT_EQ(m_popup.NextOffset, 0) << "not cascaded";

    // A minute of clock time passes with no timer moving or closing the window.
    m_clock.Advance(60'000);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Bounds(), where);
    QTest::mouseClick(window->lblTitle, Qt::LeftButton);
    Flush();
    EXPECT_TRUE(alive.isNull());
}

// Without scrolling, the popup appears at full size at once. Without cascading, every popup takes
// the base slot. Sliding back still happens.
TEST_F(SlidePopUpTest, WithoutScrollThePopupAppearsWholeAndStillSlidesBack)
{
    m_popup.Options.setFlag(TSlidePopupOption::spAllowScroll, false);
    m_popup.Options.setFlag(TSlidePopupOption::spCascadePopups, false);
    // 3 seconds, so the exit timer fires at 3000 ms.
    m_popup.TimeOut = 3;
    TfrmSlidePopUp* first = Show();
    TfrmSlidePopUp* second = Show();
    EXPECT_EQ(first->Bounds(), QRect(860, 615, 148, 121));
    EXPECT_EQ(second->Bounds(), first->Bounds()) << "without cascading every popup takes the base position";
    EXPECT_EQ(m_popup.NextOffset, 0);
    m_clock.Advance(2999);
    EXPECT_EQ(first->Bounds(), QRect(860, 615, 148, 121));
    // 1 ms fires the exit timer and 25 ms runs the first slide-back step: height 121 - 9 = 112,
    // top 615 + 9 = 624.
    m_clock.Advance(26);
    EXPECT_EQ(first->Bounds(), QRect(860, 624, 148, 112));
}

// Where windows cannot place themselves the desktop shows the popup's picture: the overlay follows every
// slide step, is drawn anew once the text is laid out, and goes as the popup closes.
TEST_F(SlidePopUpTest, AsAnOverlayThePopupIsNoWindowAndTheOverlayFollowsItsSlide)
{
    // Set before Show, so each new window is drawn into an overlay instead of being shown as a
    // window.
    fake::FakeOverlays overlays;
    m_popup.SetOverlays(&overlays);
    TfrmSlidePopUp* first = Show();
    TfrmSlidePopUp* second = Show();
    // One overlay is made for each window.
    ASSERT_EQ(overlays.made.size(), 2u);
    const auto& record = *overlays.made[0];
    EXPECT_EQ(record.widget, first);
    EXPECT_EQ(record.screen, kScreen);
    EXPECT_TRUE(first->ShownAsOverlay());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DontShowOnScreen));
    // At least one redraw came after the text was laid out.
    EXPECT_GE(record.updates, 1);
    SlideOut();
    // Records every rectangle the overlay was given, so the whole slide can be checked.
    ASSERT_GE(record.bounds.size(), 2u);
    EXPECT_EQ(record.bounds[0], QRect(860, 615, 148, 121)); // placed, then shrunk to the line it slides from
    EXPECT_EQ(record.bounds[1], QRect(860, 736, 148, 1));
    EXPECT_EQ(record.bounds.back(), QRect(860, 615, 148, 121));
    // The second overlay ends one cascade slot higher, at 615 - 123.
    EXPECT_EQ(overlays.made[1]->bounds.back(), QRect(860, 492, 148, 121));
    EXPECT_EQ(first->size(), QSize(148, 121)) << "the widget is drawn at the overlay's size";

    // The right click destroys the first overlay at once, before any deferred delete.
    QTest::mouseClick(first->imgGradient, Qt::RightButton);
    EXPECT_TRUE(record.destroyed) << "a closed popup still shows";
    EXPECT_FALSE(overlays.made[1]->destroyed);
    // 20 s covers the second popup's 10 s timeout and its full slide back, after which its overlay
    // goes too.
    m_clock.Advance(20'000);
    EXPECT_TRUE(overlays.made[1]->destroyed);
    Flush();
    EXPECT_TRUE(m_popup.Windows().empty());
    (void)second;
}

TEST_F(SlidePopUpTest, APanelMovingToAnotherEdgeStartsANewStack)
{
    TfrmSlidePopUp* bottom = Show();
    Show();
    // Moving the panel to the top makes the next popup use the top edge.
    SetWorkArea({0, 30, 1024, 738});
    TfrmSlidePopUp* top = Show();
    EXPECT_EQ(m_popup.LastEdge, TaskbarSide::Top);
    // A new edge starts a new count at 1, even though the two bottom popups are still open.
    EXPECT_EQ(m_popup.OpenCount, 1);
    // The first popup on the new edge takes the base slot, 30 + 2, rather than a cascaded one.
    EXPECT_EQ(top->Bounds().top(), 32);
    // The older windows still count down without going below zero.
    QTest::mouseClick(bottom->imgGradient, Qt::LeftButton);
    QTest::mouseClick(top->imgGradient, Qt::LeftButton);
    // 100 s lets the remaining bottom popup time out and close. The count still ends at zero.
    m_clock.Advance(100'000);
    Flush();
    EXPECT_EQ(m_popup.OpenCount, 0);
    EXPECT_TRUE(m_popup.Windows().empty());
}

TEST_F(SlidePopUpTest, GradientAndStripUnlessABackgroundImageIsSet)
{
    TfrmSlidePopUp* plain = Show();
    const QImage& gradient = plain->imgGradient->Picture;
    // 148 - 4 by 121 - 4.
    ASSERT_EQ(gradient.size(), QSize(144, 117)) << "inside the 2-pixel bevel";
    const QColor from(153, 204, 255);
    // The gradient runs downward: row 0 is the first colour, and each row's colour does not depend
    // on x.
    EXPECT_EQ(gradient.pixelColor(70, 0), from);
    // Row 58 of 117 blends 58/117 of the way toward white.
    EXPECT_EQ(gradient.pixelColor(0, 58), Blend(from, Qt::white, 58, 117));
    EXPECT_EQ(gradient.pixelColor(143, 116), Blend(from, Qt::white, 116, 117));
    // 138 by 3.
    EXPECT_EQ(plain->imgStrip->Picture.size(), QSize(138, 3)) << "the built-in strip";

    // A 20 x 20 red picture whose bottom-left pixel, green, names the transparent colour.
    QImage picture(20, 20, QImage::Format_RGB32);
    // Red everywhere except two green pixels.
    picture.fill(Qt::red);
    picture.setPixelColor(0, 19, Qt::green);
    // This pixel matches the transparent colour, so it is left unpainted and the white base shows
    // through, as it does outside the picture.
    picture.setPixelColor(3, 3, Qt::green);
    m_popup.BackgroundImage = picture;
    struct Case
    {
        kvf::components::TSlideImageDrawMethod method;
        std::vector<std::pair<QPoint, QColor>> pixels;
    };
    using enum kvf::components::TSlideImageDrawMethod;
    // Actual size paints one 20 x 20 copy at the corner, so (30, 30) is white. Tiling repeats the
    // picture every 20 pixels, so (23, 23) is a copy of the transparent (3, 3) and shows white.
    // Fit stretches 7.2 times across and 5.85 times down, so (25, 20) falls on the picture's pixel
    // (3, 3).
    const Case cases[] = {
        {dmActualSize, {{{10, 10}, Qt::red}, {{3, 3}, Qt::white}, {{30, 30}, Qt::white}}},
        {dmTile, {{{10, 10}, Qt::red}, {{23, 23}, Qt::white}, {{30, 30}, Qt::red}, {{143, 116}, Qt::red}}},
        {dmFit, {{{10, 10}, Qt::red}, {{25, 20}, Qt::white}, {{143, 116}, Qt::red}}},
    };
    for (const Case& c : cases) {
        m_popup.BackgroundDrawMethod = c.method;
        TfrmSlidePopUp* textured = Show();
        for (const auto& [point, colour] : c.pixels) {
            EXPECT_EQ(textured->imgGradient->Picture.pixelColor(point), colour)
                << int(c.method) << " at " << point.x() << "," << point.y();
        }
        // Checked for each draw method: a background picture replaces the built-in strip.
        EXPECT_TRUE(textured->imgStrip->Picture.isNull()) << "no strip over a picture";
    }
}

TEST_F(SlidePopUpTest, IconIsDrawnAndMovesTheTitleAside)
{
    TfrmSlidePopUp* without = Show();
    // With no icon, the title sits at the 8-pixel margin.
    EXPECT_EQ(without->lblTitle->pos(), QPoint(8, 8));
    QImage icon(4, 4, QImage::Format_RGB32);
    icon.fill(Qt::darkGreen);
    icon.setPixelColor(0, 3, Qt::black); // the transparent colour
    m_popup.IconBitmap = icon;
    m_popup.IconLeft = 20;
    m_popup.IconTop = 30;
    TfrmSlidePopUp* with = Show();
    // The icon pushes the title right to x = 48; the title's y is unchanged.
    EXPECT_EQ(with->lblTitle->pos(), QPoint(48, 8));
    // The icon is drawn into the background at its offset: (21, 31) is the icon's pixel (1, 1),
    // shifted by IconLeft 20 and IconTop 30.
    EXPECT_EQ(with->imgGradient->Picture.pixelColor(21, 31), QColor(Qt::darkGreen));
}

struct ClickCase
{
    std::string name;
    const char* target; // lblText, lblTitle, imgGradient
    Qt::MouseButton button;
    bool hyperlink;
    bool autoOpen;
    // Which object, if any, OnClick must receive as sender.
    enum { None, Component, Window } clickSender;
    // Whether OnURLClick must fire, with the window as sender and URL as the address.
    bool urlClick;
    // A middle click is the only case in the table that leaves the window open.
    bool closes = true;
};

class SlidePopUpClickTest : public SlidePopUpTest, public ::testing::WithParamInterface<ClickCase>
{
};

// In the table, a left click on link text raises only OnURLClick. A right click, or a click on the
// title or background, raises OnClick with the component as sender. A left click on plain text
// raises OnClick with the window as sender.
TEST_P(SlidePopUpClickTest, RaisesTheRightEventAndCloses)
{
    const ClickCase& c = GetParam();
    std::vector<QObject*> clicks;
    std::vector<std::pair<QObject*, QString>> urlClicks;
    m_popup.OnClick = [&](QObject* sender) { clicks.push_back(sender); };
    m_popup.OnURLClick = [&](QObject* sender, const QString& url) { urlClicks.emplace_back(sender, url); };
    m_popup.Options.setFlag(TSlidePopupOption::spAllowHyperlink, c.hyperlink);
    m_popup.Options.setFlag(TSlidePopupOption::spAutoOpenURL, c.autoOpen);
    TfrmSlidePopUp* window = Show();
    QPointer<TfrmSlidePopUp> alive(window);
    SlideOut();

    // The child is looked up by object name, so the table can name the label or image to click.
    QTest::mouseClick(window->findChild<QWidget*>(QString::fromLatin1(c.target)), c.button);

    switch (c.clickSender) {
    case ClickCase::None:
        EXPECT_TRUE(clicks.empty());
        break;
    case ClickCase::Component:
        EXPECT_EQ(clicks, std::vector<QObject*>{&m_popup});
        break;
    case ClickCase::Window:
        EXPECT_EQ(clicks, std::vector<QObject*>{window});
        break;
    }
    if (c.urlClick) {
        ASSERT_EQ(urlClicks.size(), 1u);
        EXPECT_EQ(urlClicks[0].first, window);
        EXPECT_EQ(urlClicks[0].second, m_popup.URL);
    } else {
        EXPECT_TRUE(urlClicks.empty());
    }
    // The shell opens the URL only for a link click with automatic opening on.
    EXPECT_EQ(m_shell.opened, c.urlClick && c.autoOpen ? QStringList{m_popup.URL} : QStringList{});
    // The count drops at the click itself, before any deferred delete runs.
    EXPECT_EQ(m_popup.OpenCount, c.closes ? 0 : 1);
    Flush();
    EXPECT_EQ(alive.isNull(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, SlidePopUpClickTest,
    ::testing::Values(
        ClickCase{"LeftOnTextOpensTheUrl", "lblText", Qt::LeftButton, true, true, ClickCase::None, true},
        ClickCase{"LeftOnTextWithoutAutoOpen", "lblText", Qt::LeftButton, true, false, ClickCase::None, true},
        ClickCase{"RightOnTextOnlyCloses", "lblText", Qt::RightButton, true, true, ClickCase::Component, false},
        ClickCase{"LeftOnPlainText", "lblText", Qt::LeftButton, false, true, ClickCase::Window, false},
        ClickCase{"MiddleOnTextDoesNothing", "lblText", Qt::MiddleButton, true, true, ClickCase::None, false, false},
        ClickCase{"Title", "lblTitle", Qt::LeftButton, true, true, ClickCase::Component, false},
        ClickCase{"Background", "imgGradient", Qt::RightButton, true, true, ClickCase::Component, false}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

// With no OnClick or OnURLClick set, a right click still closes the window, and the shell is asked
// to open nothing.
TEST_F(SlidePopUpTest, RightClickWithoutHandlersOnlyCloses)
{
    TfrmSlidePopUp* window = Show();
    QPointer<TfrmSlidePopUp> alive(window);
    QTest::mouseClick(window->lblText, Qt::RightButton);
    Flush();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(m_shell.opened.isEmpty());
}

TEST_F(SlidePopUpTest, HoverOverTheTextSwitchesToTheHoverFontAndBack)
{
    // A fixed 12-pixel font makes the label's width, 133, predictable for the centring checks
    // below.
    m_popup.Font = {QFont(QStringLiteral("Monospace")), Qt::white};
    m_popup.Font.font.setPixelSize(12);
    m_popup.Text = QStringLiteral("call the dentist");
    TfrmSlidePopUp* window = Show();
    QLabel* text = window->lblText;
    const auto colour = [text] { return text->palette().color(QPalette::WindowText); };
    EXPECT_FALSE(text->font().underline());
    EXPECT_EQ(colour(), QColor(Qt::white));
    EXPECT_EQ(text->geometry().x(), 8) << "centred: (148 - 133) / 2, the half to the even side";
    EXPECT_EQ(text->width(), 133);
    // Vertical centring is allowed one pixel of rounding: twice the top plus the height is within
    // 1 of 121.
    EXPECT_LE(std::abs(2 * text->geometry().y() + text->height() - 121), 1);

    // Enter and leave events are sent straight to the label, so no real pointer movement is
    // needed.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(text, &enter);
    EXPECT_TRUE(text->font().underline());
    EXPECT_EQ(colour(), QColor(Qt::blue));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(text, &leave);
    EXPECT_FALSE(text->font().underline());
    EXPECT_EQ(colour(), QColor(Qt::white));

    // Plain text is no link: no hover font.
    m_popup.Options.setFlag(TSlidePopupOption::spAllowHyperlink, false);
    QLabel* plain = Show()->lblText;
    QCoreApplication::sendEvent(plain, &enter);
    EXPECT_FALSE(plain->font().underline());
}

TEST_F(SlidePopUpTest, AHandlerThatClosesThePopupOnlyHidesIt)
{
    TfrmSlidePopUp* window = Show();
    QPointer<TfrmSlidePopUp> alive(window);
    bool hiddenInside = false;
    bool aliveInside = false;
    int countInside = -1;
    m_popup.OnURLClick = [&](QObject* sender, const QString&) {
        auto* popup = qobject_cast<QWidget*>(sender);
        popup->close();
        // A deferred delete run inside the handler must not free the window the click is still
        // being handled on.
        Flush();
        hiddenInside = !popup->isVisible();
        aliveInside = !alive.isNull();
        // Inside the handler the popup is hidden but still counted, and the count drops only after
        // the handler returns.
        countInside = m_popup.OpenCount;
    };
    QTest::mouseClick(window->lblText, Qt::LeftButton);
    EXPECT_TRUE(hiddenInside);
    EXPECT_TRUE(aliveInside);
    EXPECT_EQ(countInside, 1);
    EXPECT_EQ(m_popup.OpenCount, 0) << "the click closed it for good afterwards";
    Flush();
    EXPECT_TRUE(alive.isNull());
}

// Each channel moves i/n of the way from one colour to the other and is rounded to the nearest
// whole value, with halves going away from zero, whether the channel rises or falls.
TEST(BlendTest, RoundsEachChannelToTheNearestHalvesAwayFromZero)
{
    struct Case
    {
        QColor from, to;
        int i, n;
        QColor expected;
    };
    const Case cases[] = {
        {{153, 204, 255}, Qt::white, 0, 117, {153, 204, 255}},
        {{153, 204, 255}, Qt::white, 117, 117, {255, 255, 255}},
        // 153 + 58 * 102 / 117 = 153 + 50.56; 204 + 58 * 51 / 117 = 204 + 25.28
        {{153, 204, 255}, Qt::white, 58, 117, {204, 229, 255}},
        // 0.375, 1.125, 1.875: to the nearest, not cut off
        {{0, 0, 0}, {1, 3, 5}, 3, 8, {0, 1, 2}},
        // halves: 0.5, 1.5, 127.5 go up
        {{0, 0, 0}, {1, 3, 255}, 1, 2, {1, 2, 128}},
        // falling channels: -25.5, -12.75, -63.75 go down
        {{255, 255, 255}, {153, 204, 0}, 1, 4, {229, 242, 191}},
    };
    for (const Case& c : cases) {
        // The failure message names the step, i/n, that went wrong.
        EXPECT_EQ(Blend(c.from, c.to, c.i, c.n), c.expected) << c.i << "/" << c.n;
    }
}

} // namespace
