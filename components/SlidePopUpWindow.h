#pragma once
// One popup window: its frame, picture and labels, its slide and time-out timers, and its clicks.

#include "components/PopupGeometry.h"
#include "components/PopupLook.h"
#include "components/PopupTimer.h"
#include "components/PopupWidgets.h"
#include "components/SlidePopUpTypes.h"
#include "platform/Overlays.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;

namespace kvf::components {

class TSlidePopUp;

// One popup window. Made by TSlidePopUp::ShowPopUp, which presents it at once.
class TfrmSlidePopUp : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSlidePopUp(TSlidePopUp* owner);
    ~TfrmSlidePopUp() override;

    // The window's start-up: place, draw, and start sliding out (or the time-out).
    void PresentPopUp();
    // Lays out the body text in the middle of the window.
    void CenterText();

    TaskbarSide Edge = TaskbarSide::None; // the panel side when the window was presented
    qint32 CascadeOffset = 0;             // the offset at which it was placed
    bool FreeOnClose = true;              // false while one of the user's events runs

    QFrame* pnlBorder = nullptr;
    PopupImage* imgGradient = nullptr;
    PopupImage* imgIcon = nullptr;
    TMouseLabel* lblText = nullptr;
    TMouseLabel* lblTitle = nullptr;
    PopupImage* imgStrip = nullptr;
    std::unique_ptr<PopupTimer> tmrExit;
    std::unique_ptr<PopupTimer> tmrScroll;
    std::unique_ptr<PopupTimer> tmrScrollDown;

    // Where the window is now; the window follows it at every step.
    QRect Bounds() const { return m_bounds; }
    // Shown as the desktop's overlay rather than as a window of its own.
    bool ShownAsOverlay() const { return m_overlay != nullptr; }

    void tmrExitTimer();
    void tmrScrollTimer();
    void tmrscrollDownTimer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TSlidePopUp;

    void lblTextMouseEnter();
    void lblTextMouseLeave();
    void lblTextClick();
    void lblTextMouseUp(Qt::MouseButton button);
    void imgGradientMouseUp(Qt::MouseButton button);
    void imgIconMouseUp(Qt::MouseButton button);
    void lblTitleMouseUp(Qt::MouseButton button);
    // Raises the component's OnClick with the component as sender, then closes the window.
    void ClickAndClose();
    void CloseWindow();
    // The close handling: frees the window, or only hides it while one of the user's events runs.
    void FormClose();

    void DrawBackground();
    void SetBounds(const QRect& bounds);
    static void ApplyFont(QLabel* label, const PopupFont& font);

    TSlidePopUp* m_owner;
    // Copies taken from the component when the window was made.
    TDefaultMonitor DefaultMonitor;
    int PopWidth;
    int PopHeight;
    QString Text;
    QString URL;
    QString Title;
    int TimeOut;
    QImage IconBitmap;
    bool AllowScroll;
    bool AllowHyperlink;
    quint8 ScrollSpeed;
    PopupFont Font;
    PopupFont HoverFont;
    PopupFont TitleFont;
    Qt::CursorShape TextCursor;
    PopupColor GradientColor1;
    PopupColor GradientColor2;
    TOrientation GradientOrientation;
    TSlideImageDrawMethod BackgroundDrawMethod;

    QRect m_bounds;
    std::unique_ptr<platform::Overlay> m_overlay;
    bool m_freed = false;
};

} // namespace kvf::components
