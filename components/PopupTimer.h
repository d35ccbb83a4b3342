#pragma once
// The ticks that move a popup: its 25 ms slide steps and its time-out. The program runs them on Qt
// timers; tests hand in a clock they advance by hand, so no test waits for real time.

#include <functional>
#include <memory>

namespace kvf::components {

class PopupTimer
{
public:
    virtual ~PopupTimer() = default;

    // Milliseconds between ticks; 0 or less never ticks.
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    // Starting a running timer leaves it running as it was.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;

    void SetHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void Tick()
    {
        if (m_handler) {
            m_handler();
        }
    }

private:
    std::function<void()> m_handler;
};

using PopupTimerFactory = std::function<std::unique_ptr<PopupTimer>()>;

// A PopupTimer on a QTimer of the GUI thread.
std::unique_ptr<PopupTimer> MakeQtPopupTimer();

} // namespace kvf::components
