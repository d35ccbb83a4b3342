#pragma once
// A small reminder window at the corner of the work area: a title line and a text. It closes itself
// after a time-out or at a click, and frees itself when closed.

#include <QFrame>
#include <QString>

namespace kvf::app {

class NotePopup : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kWidth = 148;
    static constexpr int kHeight = 121;
    static constexpr int kTimeOutMs = 10'000;

    NotePopup(const QString& title, const QString& text);

    // Shows a new popup, stacked above the ones still open; nullptr when the work area has no room left.
    static NotePopup* Show(const QString& title, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kvf::app
