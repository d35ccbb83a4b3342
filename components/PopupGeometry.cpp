/*
 * Computes popup placement and slide animation as pure rectangle arithmetic. TaskbarEdgeOf turns a
 * screen's areas into a panel side, and that side picks the corner and the stacking direction used
 * by HasRoom, PopupPosition and NextStackOffset. A slide begins at SlideStartLine, grows through
 * SlideOutStep calls until done, and shrinks through SlideBackStep calls until nullopt; callers
 * carry the stack offset and the current bounds between calls.
 */
#include "components/PopupGeometry.h"

#include <array>
#include <utility>

namespace kvf::components {

TaskbarSide TaskbarEdgeOf(const std::optional<platform::ScreenAreas>& areas)
{
    // Without screen areas there is no side, so the later functions leave the popup where it was
    // made.
    if (!areas) {
        return TaskbarSide::None;
    }
    const QRect& screen = areas->geometry;
    const QRect& work = areas->workArea;
    // Bottom first: it wins a tie, as it is also the answer when nothing is cut.
    const std::array<std::pair<TaskbarSide, int>, 4> cuts = {{
        {TaskbarSide::Bottom, BottomOf(screen) - BottomOf(work)},
        {TaskbarSide::Right, RightOf(screen) - RightOf(work)},
        {TaskbarSide::Top, work.top() - screen.top()},
        {TaskbarSide::Left, work.left() - screen.left()},
    }};
    // The strict comparison keeps the earlier entry on equal cuts: 40 pixels cut at both bottom
    // and right stays Bottom.
    auto best = cuts[0];
    for (const auto& cut : cuts) {
        if (cut.second > best.second) {
            best = cut;
        }
    }
    // All cuts at 0 or below, as when the work area fills the screen, fall back to Bottom.
    return best.second > 0 ? best.first : TaskbarSide::Bottom;
}

int HalfToEven(int a)
{
    // Division truncates toward zero, and only an odd a with an odd q moves away from zero: 7
    // gives 4, 5 gives 2, -7 gives -4.
    const int q = a / 2;
    if (a % 2 == 0 || q % 2 == 0) {
        return q;
    }
    return q + (a > 0 ? 1 : -1);
}

bool HasRoom(TaskbarSide edge, const QRect& work, int offset, int height, const PopupMargins& margins)
{
    // Room means the whole popup stays inside the work area, also when the work area does not start at
    // the screen's top (a panel above the one the popups stack along, or a second monitor).
    switch (edge) {
    case TaskbarSide::Top:
        // Top stacks downward: work top 0 and bottom 1040, offset 900, height 100 and startY 2
        // give 1002 <= 1040, so there is room.
        return work.top() + offset + height + margins.startY <= BottomOf(work);
    case TaskbarSide::Left:
    case TaskbarSide::Right:
    case TaskbarSide::Bottom:
        return BottomOf(work) - offset - height - margins.startY >= work.top();
    case TaskbarSide::None:
        break;
    }
    return true;
}

std::optional<QPoint> PopupPosition(TaskbarSide edge, const QRect& work, QSize size, int offset,
                                    const PopupMargins& margins)
{
    switch (edge) {
    case TaskbarSide::Left:
        return QPoint(work.left() + margins.startX, BottomOf(work) - margins.startY - size.height() - offset);
    case TaskbarSide::Top:
        return QPoint(RightOf(work) - size.width() - margins.startX, work.top() + margins.startY + offset);
    case TaskbarSide::Right:
    case TaskbarSide::Bottom:
        // Right and Bottom share the bottom-right corner: a 1920x1040 work area at the origin,
        // size 300x100 and offset 0 give (1604, 938).
        return QPoint(RightOf(work) - size.width() - margins.startX,
                      BottomOf(work) - margins.startY - size.height() - offset);
    case TaskbarSide::None:
        break;
    }
    return std::nullopt;
}

int NextStackOffset(TaskbarSide edge, int offset, int height, const PopupMargins& margins, bool cascade)
{
    if (!cascade) {
        return 0;
    }
    // Offset 0, height 100 and gap 2 give 102; with cascade off every popup takes offset 0.
    return edge == TaskbarSide::None ? offset : offset + height + margins.gap;
}

QRect SlideStartLine(TaskbarSide edge, const QRect& whole)
{
    switch (edge) {
    case TaskbarSide::Left:
        return {whole.x(), whole.y(), 1, whole.height()};
    case TaskbarSide::Top:
        return {whole.x(), whole.y(), whole.width(), 1};
    case TaskbarSide::Right:
        return {RightOf(whole), whole.y(), 1, whole.height()};
    case TaskbarSide::Bottom:
        return {whole.x(), BottomOf(whole), whole.width(), 1};
    case TaskbarSide::None:
        break;
    }
    return whole;
}

SlideStep SlideOutStep(TaskbarSide edge, const QRect& bounds, int speed, QSize whole, const QRect& work,
                       int cascadeOffset, const PopupMargins& margins)
{
    const QRect& r = bounds;
    const int s = speed;
    switch (edge) {
    case TaskbarSide::Left:
        if (r.width() + s < whole.width()) {
            return {{r.x(), r.y(), r.width() + s, r.height()}, false};
        }
        return {{r.x(), r.y(), whole.width(), r.height()}, true};
    case TaskbarSide::Top:
        if (r.height() + s < whole.height()) {
            return {{r.x(), r.y(), r.width(), r.height() + s}, false};
        }
        return {{r.x(), r.y(), r.width(), whole.height()}, true};
    case TaskbarSide::Right:
        if (r.width() + s < whole.width()) {
            // Shifting x left by s while widening keeps the right edge fixed.
            return {{r.x() - s, r.y(), r.width() + s, r.height()}, false};
        }
        return {{RightOf(work) - margins.startX - whole.width(), r.y(), whole.width(), r.height()}, true};
    case TaskbarSide::Bottom:
        if (r.height() + s < whole.height()) {
            return {{r.x(), r.y() - s, r.width(), r.height() + s}, false};
        }
        // Whole height 100, current height 90 and speed 10: 100 is not below 100, so the popup
        // snaps to y = bottom - 2 - 100 - cascadeOffset.
        return {{r.x(), BottomOf(work) - margins.startY - whole.height() - cascadeOffset, r.width(), whole.height()},
                true};
    case TaskbarSide::None:
        break;
    }
    return {r, false};
}

std::optional<QRect> SlideBackStep(TaskbarSide edge, const QRect& bounds, int speed)
{
    QRect r = bounds;
    const int s = speed;
    switch (edge) {
    case TaskbarSide::Left:
        r.setWidth(r.width() - s);
        break;
    case TaskbarSide::Top:
        r.setHeight(r.height() - s);
        break;
    case TaskbarSide::Right:
        r = QRect(r.x() + s, r.y(), r.width() - s, r.height());
        break;
    case TaskbarSide::Bottom:
        r = QRect(r.x(), r.y() + s, r.width(), r.height() - s);
        break;
    case TaskbarSide::None:
        return bounds;
    }
    // Height 10 with speed 10 leaves 0, and the popup is gone.
    if (r.width() <= 0 || r.height() <= 0) {
        return std::nullopt;
    }
    return r;
}

} // namespace kvf::components
