/*
 * The system tray check, answered by QSystemTrayIcon's static availability query.
 */
#pragma once

#include "platform/SystemTray.h"

namespace kvf::platform {

class QtSystemTray final : public SystemTray
{
public:
    bool Available() const override;
};

} // namespace kvf::platform
