#pragma once
// The two small widgets a popup window is made of besides its frame.

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace kvf::components {

// A text label that reports the mouse entering and leaving it, and its clicks.
class TMouseLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TMouseLabel(QWidget* parent);

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnClick; // left button pressed and released on the label
    std::function<void(Qt::MouseButton)> OnMouseUp;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture on a widget: drawn at its own size or stretched over the widget. A picture drawn on with
// Canvas() is the widget's own drawing surface.
class PopupImage : public QWidget
{
    Q_OBJECT
public:
    explicit PopupImage(QWidget* parent);

    QImage Picture;
    bool Stretch = false;
    std::function<void(Qt::MouseButton)> OnMouseUp;

    // The picture to draw on; made white at the widget's size when empty.
    QImage& Canvas();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace kvf::components
