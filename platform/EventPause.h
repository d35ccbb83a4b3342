#pragma once
// A pause of the GUI thread during which the program still answers other programs: on X11 the
// clipboard's owner serves each paste, so a pause right after pressing Ctrl+V must keep doing that.

#include <chrono>

namespace kvf::platform {

class EventPause
{
public:
    virtual ~EventPause() = default;
    // Returns after `duration`. Meanwhile no user input is handled (it waits until afterwards), but
    // requests from other programs are answered.
    virtual void Pause(std::chrono::milliseconds duration) = 0;
};

} // namespace kvf::platform
