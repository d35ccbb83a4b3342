/*
 * Blocks for `duration` in a nested event loop that a timer quits; user input stays queued
 * meanwhile.
 */
#include "platform/qt/QtEventPause.h"

#include <QEventLoop>
#include <QTimer>

namespace kvf::platform {

void QtEventPause::Pause(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kvf::platform
