#pragma once
// A clock that tests move on by hand: the popups' timers tick when the clock passes their time, in time
// order, and never on their own.

#include "components/PopupTimer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kvf::components::testing {

class ManualClock
{
public:
    PopupTimerFactory Factory()
    {
        return [this] { return std::make_unique<Timer>(*this); };
    }

    // Moves on by ms, running every tick that falls due on the way.
    void Advance(long long ms)
    {
        const long long until = m_now + ms;
        for (;;) {
            Timer* next = nullptr;
            for (Timer* timer : m_timers) {
                if (timer->Ticking() && timer->due <= until && (!next || timer->due < next->due)) {
                    next = timer;
                }
            }
            if (!next) {
                break;
            }
            m_now = next->due;
            next->due += next->Interval();
            next->Fire();
        }
        m_now = until;
    }

    long long Now() const { return m_now; }

private:
    class Timer final : public PopupTimer
    {
    public:
        explicit Timer(ManualClock& clock) : m_clock(clock) { m_clock.m_timers.push_back(this); }
        ~Timer() override { std::erase(m_clock.m_timers, this); }

        void SetInterval(int ms) override
        {
            m_interval = ms;
            due = m_clock.m_now + ms;
        }
        int Interval() const override { return m_interval; }
        void Start() override
        {
            if (!m_active) {
                m_active = true;
                due = m_clock.m_now + m_interval;
            }
        }
        void Stop() override { m_active = false; }
        bool Active() const override { return m_active; }

        bool Ticking() const { return m_active && m_interval > 0; }
        void Fire() { Tick(); }

        long long due = 0;

    private:
        ManualClock& m_clock;
        int m_interval = 0;
        bool m_active = false;
    };

    std::vector<Timer*> m_timers;
    long long m_now = 0;
};

} // namespace kvf::components::testing
