#pragma once
// Whether the desktop has a notification area that tray icons can dock into.

namespace kvf::platform {

class SystemTray
{
public:
    virtual ~SystemTray() = default;
    virtual bool Available() const = 0;
};

} // namespace kvf::platform
