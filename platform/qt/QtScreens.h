#pragma once

#include "platform/Screens.h"

namespace kvf::platform {

// QScreen's geometry and available geometry; on X11 the latter is the EWMH work area (_NET_WORKAREA).
class QtScreens final : public Screens
{
public:
    std::optional<ScreenAreas> Areas(std::optional<QPoint> point) const override;
};

} // namespace kvf::platform
