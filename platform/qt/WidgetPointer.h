#pragma once
// Pointer events for a widget that is not a window of its own (an overlay shows its picture): each goes
// to the child under the pointer as Qt delivers them to a window, enter and leave included.

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace kvf::platform {

class WidgetPointer
{
public:
    explicit WidgetPointer(QWidget* window) : m_window(window) {}

    // The pointer is at `pos`, in the window's coordinates.
    void Move(const QPointF& pos);
    // The pointer left the window.
    void Leave();
    void Press(Qt::MouseButton button);
    void Release(Qt::MouseButton button);

private:
    QWidget* ChildAt(const QPointF& pos) const;
    void SendButton(QEvent::Type type, Qt::MouseButton button);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_hovered;
    QPointer<QWidget> m_grabber; // the widget pressed on receives the release, as in a window
    QPointF m_pos;
    Qt::MouseButtons m_buttons;
};

} // namespace kvf::platform
