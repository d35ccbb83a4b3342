/*
 * Implements the popup's label and picture widgets. Each forwards mouse events to optional
 * std::function handlers, and an unset handler is skipped.
 */
#include "components/PopupWidgets.h"

#include <QMouseEvent>
#include <QPainter>

namespace kvf::components {

TMouseLabel::TMouseLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void TMouseLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    if (OnMouseEnter) {
        OnMouseEnter();
    }
}

void TMouseLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    if (OnMouseLeave) {
        OnMouseLeave();
    }
}

void TMouseLabel::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this label receive the matching release.
    event->accept();
}

void TMouseLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A click first, then the button's release, as the handlers expect them.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
        OnClick();
    }
    if (OnMouseUp) {
        OnMouseUp(event->button());
    }
}

PopupImage::PopupImage(QWidget* parent) : QWidget(parent) {}

QImage& PopupImage::Canvas()
{
    if (Picture.isNull()) {
        // Made at the widget's size when first needed; a later resize of the widget leaves it as
        // it is.
        Picture = QImage(size(), QImage::Format_RGB32);
        Picture.fill(Qt::white);
    }
    return Picture;
}

void PopupImage::paintEvent(QPaintEvent*)
{
    if (Picture.isNull()) {
        return;
    }
    QPainter painter(this);
    if (Stretch) {
        // With Stretch the picture is scaled to the widget's rect; otherwise it is drawn at its
        // own size from the top-left corner.
        painter.drawImage(rect(), Picture);
    } else {
        painter.drawImage(0, 0, Picture);
    }
}

void PopupImage::mousePressEvent(QMouseEvent* event)
{
    // Accepted only by a picture that handles the release, so that it receives it.
    event->setAccepted(static_cast<bool>(OnMouseUp));
}

void PopupImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (!OnMouseUp) {
        event->ignore();
        return;
    }
    event->accept();
    OnMouseUp(event->button());
}
} // namespace kvf::components
