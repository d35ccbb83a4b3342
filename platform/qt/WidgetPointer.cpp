/*
 * Replays pointer moves, leaves and button presses on the widgets of a window that has no native
 * window. It tracks which child is hovered and which one took the press. Move sends Leave and
 * Enter only when the widget under the pointer changes. Press picks the grabber at the last moved
 * position, and Release clears the grabber once no button is held.
 */
#include "platform/qt/WidgetPointer.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace kvf::platform {

QWidget* WidgetPointer::ChildAt(const QPointF& pos) const
{
    // A point outside the window maps to no widget, so moving off the window sends Leave to the
    // hovered child.
    if (!m_window || !m_window->rect().contains(pos.toPoint())) {
        return nullptr;
    }
    QWidget* child = m_window->childAt(pos.toPoint());
    // An empty spot of the window belongs to the window itself.
    return child ? child : m_window.data();
}

void WidgetPointer::Move(const QPointF& pos)
{
    m_pos = pos;
    QWidget* under = ChildAt(pos);
    if (under == m_hovered) {
        return;
    }
    if (m_hovered) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_hovered, &leave);
    }
    m_hovered = under;
    if (under) {
        const QPointF local = under->mapFrom(m_window.data(), pos);
        QEnterEvent enter(local, pos, pos);
        QCoreApplication::sendEvent(under, &enter);
    }
}

void WidgetPointer::Leave()
{
    if (m_hovered) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_hovered, &leave);
    }
    m_hovered = nullptr;
}

void WidgetPointer::Press(Qt::MouseButton button)
{
    m_grabber = ChildAt(m_pos);
    m_buttons |= button;
    SendButton(QEvent::MouseButtonPress, button);
}

void WidgetPointer::Release(Qt::MouseButton button)
{
    m_buttons &= ~button;
    SendButton(QEvent::MouseButtonRelease, button);
    if (!m_buttons) {
        m_grabber = nullptr;
    }
}

void WidgetPointer::SendButton(QEvent::Type type, Qt::MouseButton button)
{
    QWidget* target = m_grabber;
    if (!target || !m_window) {
        return;
    }
    // QApplication hands an event nobody accepts on to the parents, as for a window's own clicks.
    const QPointF local = target->mapFrom(m_window.data(), m_pos);
    QMouseEvent event(type, local, m_pos, m_pos, button, m_buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace kvf::platform
