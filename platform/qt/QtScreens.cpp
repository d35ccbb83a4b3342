/*
 * Gives the full and available geometry of the screen under the point, else of the primary screen;
 * nothing when neither exists.
 */
#include "platform/qt/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace kvf::platform {

std::optional<ScreenAreas> QtScreens::Areas(std::optional<QPoint> point) const
{
    const QScreen* screen = point ? QGuiApplication::screenAt(*point) : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return std::nullopt;
    }
    return ScreenAreas{screen->geometry(), screen->availableGeometry()};
}

} // namespace kvf::platform
