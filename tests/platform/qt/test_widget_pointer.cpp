// Pointer events handed to a widget that is not a window of its own (an overlay's), as a window gets them.
#include "platform/qt/WidgetPointer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvf::platform::WidgetPointer;

// Records the events it gets; accepts buttons only when told to.
class Recorder : public QWidget
{
public:
    // `log` belongs to the test and is shared by every Recorder, giving one ordered list of events
    // across widgets.
    Recorder(QWidget* parent, std::string name, bool acceptButtons, std::vector<std::string>* log)
        : QWidget(parent), m_name(std::move(name)), m_accept(acceptButtons), m_log(log)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_log->push_back(m_name + " enter");
            break;
        case QEvent::Leave:
            m_log->push_back(m_name + " leave");
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            m_log->push_back(m_name + (event->type() == QEvent::MouseButtonPress ? " press " : " release ") +
                             std::to_string(mouse->position().toPoint().x()) + "," +
                             std::to_string(mouse->position().toPoint().y()));
            // With acceptButtons false the event is marked ignored and false is returned, which
            // sends it on to the parent, as the strip case below shows.
            event->setAccepted(m_accept);
            return m_accept;
        }
        default:
            break;
        }
        // All other events go to QWidget, so the widget otherwise behaves normally.
        return QWidget::event(event);
    }

private:
    std::string m_name;
    bool m_accept;
    std::vector<std::string>* m_log;
};

TEST(WidgetPointerTest, AButtonUnderThePointerIsClicked)
{
    QWidget window;
    window.resize(146, 33);
    auto* button = new QToolButton(&window);
    // The button fills the window, so (70,16) is on it and (200,16) is outside.
    button->setGeometry(0, 0, 146, 33);
    QSignalSpy clicked(button, &QToolButton::clicked);
    WidgetPointer pointer(&window);
    pointer.Move({70, 16});
    pointer.Press(Qt::LeftButton);
    pointer.Release(Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Released outside: no click, as in a window.
    pointer.Press(Qt::LeftButton);
    // Leaving the button while the left button is held, then releasing, gives no click.
    pointer.Move({200, 16});
    pointer.Release(Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(WidgetPointerTest, EventsGoToTheChildUnderThePointerAndUpToWhoAcceptsThem)
{
    std::vector<std::string> log;
    Recorder window(nullptr, "window", true, &log);
    window.resize(100, 100);
    auto* label = new Recorder(&window, "label", true, &log);
    label->setGeometry(10, 10, 30, 30);
    auto* strip = new Recorder(&window, "strip", false, &log);
    strip->setGeometry(0, 90, 100, 10);
    WidgetPointer pointer(&window);

    pointer.Move({15, 20});
    pointer.Move({16, 21}); // still on the label: no new enter
    pointer.Press(Qt::LeftButton);
    pointer.Release(Qt::LeftButton);
    pointer.Move({50, 95});
    pointer.Press(Qt::RightButton);
    // Leave sends the leave to the child last entered, here the strip.
    pointer.Leave();
    // Positions are in the receiver's own coordinates: the label at (10,10) gets (16,21) as 6,11,
    // the strip at (0,90) gets (50,95) as 50,5, and the window gets 50,95 unchanged.
    const std::vector<std::string> expected = {
        "label enter", "label press 6,11", "label release 6,11", "label leave",
        "strip enter", "strip press 50,5", "window press 50,95", // the strip ignores it: its parent gets it
        "strip leave",
    };
    EXPECT_EQ(log, expected);
}

} // namespace
