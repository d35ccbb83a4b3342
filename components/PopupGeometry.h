#pragma once
// Where a popup goes and how it slides: pure functions of the work area, the panel's side and the
// popup's size, so that every edge case is a row of a table.

#include "platform/Screens.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace kvf::components {

// The side of the screen that the desktop's panel takes, as the popups see it.
enum class TaskbarSide : qint32 { None = -1, Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The panel's side from a screen's areas: the side where the work area is cut off, the side cut most when
// several are. A screen without a cut counts as bottom, so popups still stack in the bottom-right corner;
// no screen at all is None.
TaskbarSide TaskbarEdgeOf(const std::optional<platform::ScreenAreas>& areas);

// The exclusive right and bottom edges, as window positions are computed from them.
inline int RightOf(const QRect& r)
{
    return r.x() + r.width();
}
inline int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

// a / 2 rounded to the nearest integer, halves to the even neighbour.
int HalfToEven(int a);

// The distances that place popups: from the work area's side edge, from its top or bottom edge, and the
// gap between two stacked popups.
struct PopupMargins
{
    int startX = 16;
    int startY = 2;
    int gap = 2;
};

// Whether a popup of this height placed `offset` pixels into the stack stays inside the work area.
bool HasRoom(TaskbarSide edge, const QRect& work, int offset, int height, const PopupMargins& margins);

// The top-left corner of a whole popup `offset` pixels into the stack; nullopt without a panel side
// (the window stays where it was made).
std::optional<QPoint> PopupPosition(TaskbarSide edge, const QRect& work, QSize size, int offset,
                                    const PopupMargins& margins);

// The offset of the next popup after one of `height` placed at `offset`.
int NextStackOffset(TaskbarSide edge, int offset, int height, const PopupMargins& margins, bool cascade);

// The one-pixel line at the panel's side of a whole popup that it starts sliding out from.
QRect SlideStartLine(TaskbarSide edge, const QRect& whole);

struct SlideStep
{
    QRect bounds;
    bool done = false; // the popup is whole: the slide ends
};

// One step of sliding out by `speed` pixels. The last step puts the whole popup at its place in the work
// area as it is now (read anew, the panel may have moved).
SlideStep SlideOutStep(TaskbarSide edge, const QRect& bounds, int speed, QSize whole, const QRect& work,
                       int cascadeOffset, const PopupMargins& margins);

// One step of sliding back by `speed` pixels; nullopt when nothing would be left (the popup closes).
// Without a panel side the popup stays as it is.
std::optional<QRect> SlideBackStep(TaskbarSide edge, const QRect& bounds, int speed);

} // namespace kvf::components
