#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

namespace kvf::platform {

// A screen's whole area and its work area: what is left once panels have reserved their strips.
struct ScreenAreas
{
    QRect geometry;
    QRect workArea;
};

class Screens
{
public:
    virtual ~Screens() = default;
    // The screen that holds `point`, or the primary screen without a point (or when no screen holds it);
    // nullopt when there is no screen at all.
    virtual std::optional<ScreenAreas> Areas(std::optional<QPoint> point) const = 0;
};

} // namespace kvf::platform
