/*
 * Answers Available from a field a test sets; true unless changed.
 */
#pragma once

#include "platform/SystemTray.h"

namespace kvf::platform::fake {

class FakeSystemTray : public SystemTray
{
public:
    bool available = true;
    bool Available() const override { return available; }
};

} // namespace kvf::platform::fake
