// The popup's geometry as pure functions: the edge cases at the borders of the work area and at the
// ends of a slide, one table each.
#include "components/PopupGeometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using kvf::components::HasRoom;
using kvf::components::PopupMargins;
using kvf::components::PopupPosition;
using kvf::components::SlideBackStep;
using kvf::components::SlideOutStep;
using kvf::components::SlideStartLine;
using kvf::components::TaskbarEdgeOf;
using kvf::components::TaskbarSide;

// Shared by every table. The positions below show the 16 as the gap from the screen's side and a 2
// as the gap from the top or bottom edge.
const PopupMargins kMargins{16, 2, 2};
const QSize kPopup(148, 121);

TEST(PopupGeometryTest, PanelSideFromTheScreensCuts)
{
    const QRect screen(0, 0, 1280, 800);
    struct Case
    {
        QRect work;
        TaskbarSide side;
    } cases[] = {
        {{0, 0, 1280, 770}, TaskbarSide::Bottom},  {{0, 30, 1280, 770}, TaskbarSide::Top},
        {{40, 0, 1240, 800}, TaskbarSide::Left},   {{0, 0, 1240, 800}, TaskbarSide::Right},
        {{0, 0, 1280, 800}, TaskbarSide::Bottom},  // no panel: bottom-right all the same
        {{0, 30, 1280, 740}, TaskbarSide::Bottom}, // 30 above, 30 below: a tie goes to the bottom
        {{0, 31, 1280, 739}, TaskbarSide::Top},    // the bigger cut wins
    };
    for (const Case& c : cases) {
        // The side is wherever the work area is cut most from the screen. For example, 30 rows
        // missing at the bottom give Bottom, and 40 columns missing at the left give Left.
        EXPECT_EQ(TaskbarEdgeOf(kvf::platform::ScreenAreas{screen, c.work}), c.side) << c.work.y();
    }
    // No screen information at all gives None, unlike a work area that fills the screen.
    EXPECT_EQ(TaskbarEdgeOf(std::nullopt), TaskbarSide::None);
}

TEST(PopupGeometryTest, RoomEndsExactlyAtTheWorkAreasEdge)
{
    // Work area 0..800 high: a popup at offset o needs 800 - o - 121 - 2 >= top.
    struct Case
    {
        TaskbarSide side;
        QRect work;
        int offset;
        bool room;
    } cases[] = {
        {TaskbarSide::Bottom, {0, 0, 1280, 800}, 677, true},  {TaskbarSide::Bottom, {0, 0, 1280, 800}, 678, false},
        {TaskbarSide::Bottom, {0, 30, 1280, 770}, 647, true}, {TaskbarSide::Bottom, {0, 30, 1280, 770}, 648, false},
        {TaskbarSide::Top, {0, 30, 1280, 770}, 647, true},    {TaskbarSide::Top, {0, 30, 1280, 770}, 648, false},
        {TaskbarSide::None, {0, 0, 10, 10}, 5000, true},
    };
    for (const Case& c : cases) {
        // Bottom with the full area: an offset of 677 leaves 800 - 677 - 121 - 2 = 0, exactly the
        // top, while 678 leaves -1. With the top cut to 30, 647 leaves 30 and 648 leaves 29. None
        // always has room.
        EXPECT_EQ(HasRoom(c.side, c.work, c.offset, kPopup.height(), kMargins), c.room)
            << int(c.side) << " " << c.work.y() << " " << c.offset;
    }
}

TEST(PopupGeometryTest, PositionsOnAHeadless1280x800Output)
{
    const QRect work(0, 0, 1280, 800);
    // x is 1280 - 148 - 16 = 1116 and y is 800 - 121 - 2 = 677. An offset of 123 raises y to 554.
    // On Top, that offset moves y from 2 down to 125, and Left puts x at 16.
    EXPECT_EQ(PopupPosition(TaskbarSide::Bottom, work, kPopup, 0, kMargins), QPoint(1116, 677));
    EXPECT_EQ(PopupPosition(TaskbarSide::Bottom, work, kPopup, 123, kMargins), QPoint(1116, 554));
    EXPECT_EQ(PopupPosition(TaskbarSide::Left, work, kPopup, 0, kMargins), QPoint(16, 677));
    EXPECT_EQ(PopupPosition(TaskbarSide::Top, work, kPopup, 123, kMargins), QPoint(1116, 125));
    // Without a panel side there is no position at all.
    EXPECT_EQ(PopupPosition(TaskbarSide::None, work, kPopup, 0, kMargins), std::nullopt);
}

TEST(PopupGeometryTest, SlideOutEndsWholeAndInPlace)
{
    const QRect work(0, 0, 1280, 800);
    const QRect whole(1116, 677, 148, 121);
    struct Case
    {
        TaskbarSide side;
        QRect from;
        int speed;
        QRect to;
        bool done;
    } cases[] = {
        {TaskbarSide::Bottom, SlideStartLine(TaskbarSide::Bottom, whole), 9, {1116, 789, 148, 10}, false},
        {TaskbarSide::Bottom, {1116, 678, 148, 120}, 1, {1116, 677, 148, 121}, true}, // lands exactly
        {TaskbarSide::Bottom, {1116, 680, 148, 118}, 9, {1116, 677, 148, 121}, true}, // would overshoot
        // The work area shrank meanwhile (a panel appeared): the last step follows it.
        {TaskbarSide::Right, {1117, 677, 147, 121}, 9, {1116, 677, 148, 121}, true},
        {TaskbarSide::Right, SlideStartLine(TaskbarSide::Right, whole), 50, {1214, 677, 51, 121}, false},
        {TaskbarSide::Left, {16, 677, 139, 121}, 9, {16, 677, 148, 121}, true},
        {TaskbarSide::Top, {1116, 2, 148, 111}, 9, {1116, 2, 148, 120}, false},
        {TaskbarSide::None, whole, 9, whole, false},
    };
    for (const Case& c : cases) {
        // Each step grows the popup by the speed toward its full size, and the step is done once
        // that size is reached. 120 + 1 lands exactly on 121, and 118 + 9 is clipped to 121. The
        // Top case grows 111 + 9 = 120 downward from y = 2 without finishing.
        const auto step = SlideOutStep(c.side, c.from, c.speed, kPopup, work, 0, kMargins);
        EXPECT_EQ(step.bounds, c.to) << int(c.side) << " " << c.from.height();
        EXPECT_EQ(step.done, c.done) << int(c.side) << " " << c.from.height();
    }
    // With the work area cut to 770 and an offset of 123, 118 + 9 clips to the full 121 rows. Its
    // top is 770 - 2 - 121 - 123 = 524, following the new edge.
    const auto shrunk =
        SlideOutStep(TaskbarSide::Bottom, {1116, 700, 148, 118}, 9, kPopup, {0, 0, 1280, 770}, 123, kMargins);
    EXPECT_EQ(shrunk.bounds, QRect(1116, 524, 148, 121));
}

TEST(PopupGeometryTest, SlideBackClosesWhenNothingWouldBeLeft)
{
    struct Case
    {
        TaskbarSide side;
        QRect from;
        std::optional<QRect> to;
    } cases[] = {
        {TaskbarSide::Bottom, {1116, 677, 148, 121}, QRect(1116, 686, 148, 112)},
        {TaskbarSide::Bottom, {1116, 789, 148, 10}, QRect(1116, 798, 148, 1)},
        {TaskbarSide::Bottom, {1116, 790, 148, 9}, std::nullopt}, // exactly 0 left
        {TaskbarSide::Right, {1260, 677, 4, 121}, std::nullopt},
        {TaskbarSide::Left, {16, 677, 10, 121}, QRect(16, 677, 1, 121)},
        {TaskbarSide::Top, {1116, 2, 148, 9}, std::nullopt},
        {TaskbarSide::None, {1116, 677, 1, 1}, QRect(1116, 677, 1, 1)}, // stays
    };
    for (const Case& c : cases) {
        // Each step shrinks the popup by 9 toward the panel. Bottom's 121 rows become 112 as y
        // moves from 677 to 686, and 10 rows become 1. Nine rows would leave 0 and Right's width
        // of 4 would go negative, so both give nullopt to close, while None returns the rectangle
        // unchanged.
        EXPECT_EQ(SlideBackStep(c.side, c.from, 9), c.to) << int(c.side) << " " << c.from.height();
    }
}

} // namespace
