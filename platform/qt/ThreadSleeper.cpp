/*
 * Blocks the calling thread for the given time with std::this_thread::sleep_for.
 */
#include "platform/qt/ThreadSleeper.h"

#include <thread>

namespace kvf::platform {

void ThreadSleeper::Sleep(std::chrono::milliseconds ms)
{
    std::this_thread::sleep_for(ms);
}

} // namespace kvf::platform
