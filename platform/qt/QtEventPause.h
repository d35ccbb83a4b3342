#pragma once

#include "platform/EventPause.h"

namespace kvf::platform {

// A local event loop that leaves user input queued until it ends, so the program keeps serving the
// clipboard (and painting) while the user cannot act on it.
class QtEventPause final : public EventPause
{
public:
    void Pause(std::chrono::milliseconds duration) override;
};

} // namespace kvf::platform
