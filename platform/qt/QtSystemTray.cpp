/*
 * Reports whether Qt finds a system tray that can hold icons.
 */
#include "platform/qt/QtSystemTray.h"

#include <QSystemTrayIcon>

namespace kvf::platform {

bool QtSystemTray::Available() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace kvf::platform
