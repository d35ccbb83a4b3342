#pragma once

#include "platform/Screens.h"

#include <vector>

namespace kvf::platform::fake {

// One screen with the areas a test sets (none: no screen); records the points it was asked about.
class FakeScreens : public Screens
{
public:
    std::optional<ScreenAreas> areas = ScreenAreas{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 738)};
    mutable std::vector<std::optional<QPoint>> asked;

    std::optional<ScreenAreas> Areas(std::optional<QPoint> point) const override
    {
        asked.push_back(point);
        return areas;
    }
};

} // namespace kvf::platform::fake
