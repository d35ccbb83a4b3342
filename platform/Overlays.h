#pragma once
// Widgets kept above every window at a place of the screen, never given the keyboard focus, on desktops
// where a window cannot place itself (Wayland): the desktop shows a picture of the widget and hands the
// widget the clicks on it.

#include <QRect>

#include <memory>

class QWidget;

namespace kvf::platform {

class Overlay
{
public:
    virtual ~Overlay() = default;
    // Where it shows, in the coordinates of the screen it was made for; it shows the widget's top-left
    // part of that size.
    virtual void SetBounds(const QRect& bounds) = 0;
    // Shows the widget's look anew, after it changed.
    virtual void Update() = 0;
};

class Overlays
{
public:
    virtual ~Overlays() = default;
    // An overlay showing `widget` (which outlives it and is never shown as a window of its own) on the
    // screen with this geometry; null where the desktop offers none: the widget is then a window.
    virtual std::unique_ptr<Overlay> Make(QWidget* widget, const QRect& screen) = 0;
};

} // namespace kvf::platform
