/*
 * Implements PopupTimer on a QTimer. m_active records whether the owner wants ticks, apart from
 * whether the QTimer runs, because a zero or negative interval keeps the timer active without
 * ticking.
 */
#include "components/PopupTimer.h"

#include <QTimer>

#include <algorithm>

namespace kvf::components {
namespace {

class QtPopupTimer final : public PopupTimer
{
public:
    QtPopupTimer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }

    void SetInterval(int ms) override
    {
        m_interval = ms;
        m_timer.setInterval(std::max(ms, 0));
        if (m_active && ms > 0) {
            // A restart resets the countdown; an inactive timer or a non-positive interval stops
            // the QTimer but keeps m_active.
            m_timer.start(); // a new interval counts from now
        } else {
            m_timer.stop();
        }
    }
    int Interval() const override { return m_interval; }

    void Start() override
    {
        if (m_active) {
            return;
        }
        m_active = true;
        if (m_interval > 0) {
            m_timer.start();
        }
    }

    void Stop() override
    {
        m_active = false;
        m_timer.stop();
    }

    bool Active() const override { return m_active; }

private:
    QTimer m_timer;
    int m_interval = 0;
    bool m_active = false;
};

} // namespace

std::unique_ptr<PopupTimer> MakeQtPopupTimer()
{
    return std::make_unique<QtPopupTimer>();
}

} // namespace kvf::components
