#pragma once
// Small notification windows that slide out of the screen edge where the desktop's panel sits, stay for a
// time-out, slide back and close themselves; a click closes them at once. Several stack above each other
// and a new one is refused when the stack would leave the work area.

#include "components/PopupTimer.h"
#include "platform/Screens.h"
#include "platform/Shell.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;

namespace kvf::components {

class TfrmSlidePopUp;

// The side of the screen that the desktop's panel takes, as the popups see it.
enum class TaskbarSide : qint32 { None = -1, Left = 0, Top = 1, Right = 2, Bottom = 3 };

// The panel's side from a screen's areas: the side where the work area is cut off, the side cut most when
// several are. A screen without a cut counts as bottom, so popups still stack in the bottom-right corner;
// no screen at all is None.
TaskbarSide TaskbarEdgeOf(const std::optional<platform::ScreenAreas>& areas);

enum class TOrientation { mbHorizontal, mbVertical };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TSlideImageDrawMethod { dmActualSize, dmTile, dmFit };
enum class TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

enum class TSlidePopupOption {
    spAutoOpenURL = 0x1,    // open URL with the shell on a click on the text
    spCascadePopups = 0x2,  // stack popups above each other
    spAllowScroll = 0x4,    // slide the popup out at its start
    spAllowHyperlink = 0x8, // the text is a link: hover font, URL click
};
Q_DECLARE_FLAGS(TSlidePopupOptions, TSlidePopupOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSlidePopupOptions)

// Pixels per slide step, 1 to 50; values outside are brought to the nearest end.
class TScrollSpeed
{
public:
    constexpr TScrollSpeed(int pixels = 9) : m_pixels(std::clamp(pixels, 1, 50)) {}
    constexpr operator int() const { return m_pixels; }

private:
    int m_pixels;
};

// A colour as the properties hold it: fixed, or one of the desktop's, resolved when it is drawn.
class PopupColor
{
public:
    PopupColor(const QColor& color) : m_color(color) {}
    PopupColor(Qt::GlobalColor color) : m_color(color) {}
    PopupColor(QPalette::ColorRole role) : m_role(role) {}

    QColor Resolve() const;
    bool operator==(const PopupColor&) const = default;

private:
    QColor m_color;
    std::optional<QPalette::ColorRole> m_role;
};

// A font with its colour, as the text properties hold them.
struct PopupFont
{
    QFont font;
    PopupColor color = QPalette::WindowText;
};

// The desktop's face for the fixed-pitch system font ("Fixedsys") and for the UI sans-serif font ("MS Sans
// Serif"), at the given height in pixels.
QFont FixedFont(int pixelHeight);
QFont SansFont(int pixelHeight);

// The popup component: properties with their defaults, ShowPopUp, and the state its windows share.
class TSlidePopUp : public QObject
{
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TURLEvent = std::function<void(QObject* Sender, const QString& URL)>;

    // programFolder holds the manual, the default address of a click on the text.
    TSlidePopUp(QObject* owner, platform::Shell* shell, const platform::Screens* screens, const QString& programFolder);
    ~TSlidePopUp() override;

    // Shows one popup with the current property values; false, showing nothing, when there is no room.
    bool ShowPopUp();

    // Properties, each copied into the popup windows when they are shown.
    QString Text = QStringLiteral("text");
    QString URL;
    QImage IconBitmap;
    int IconLeft = 8;
    int IconTop = 8;
    int TimeOut = 10; // seconds
    int Width = 148;
    int Height = 121;
    PopupColor GradientColor1 = QColor(153, 204, 255);
    PopupColor GradientColor2 = Qt::white;
    TOrientation GradientOrientation = TOrientation::mbVertical;
    TScrollSpeed ScrollSpeed = 9;
    PopupFont Font;
    PopupFont HoverFont;
    QString Title = QStringLiteral("title");
    PopupFont TitleFont;
    TSlidePopupOptions Options = TSlidePopupOption::spAutoOpenURL | TSlidePopupOption::spCascadePopups |
                                 TSlidePopupOption::spAllowScroll | TSlidePopupOption::spAllowHyperlink;
    TAlignment TextAlignment = TAlignment::taCenter;
    TSlideImageDrawMethod BackgroundDrawMethod = TSlideImageDrawMethod::dmActualSize;
    Qt::CursorShape TextCursor = Qt::ArrowCursor;
    int PopupMarge = 2;
    int PopupStartX = 16;
    int PopupStartY = 2;
    TDefaultMonitor DefaultMonitor = TDefaultMonitor::dmDesktop;
    QImage BackgroundImage;
    TNotifyEvent OnClick;
    TURLEvent OnURLClick;

    // State shared by the windows: the popups open now, where the next one goes, the panel side last seen.
    qint32 OpenCount = 0;
    qint32 NextOffset = 0;
    TaskbarSide LastEdge = TaskbarSide::None;

    // What drives the slide steps and the time-out of windows shown from now on.
    void SetTimerFactory(PopupTimerFactory factory) { m_makeTimer = std::move(factory); }

    // The windows shown and not yet freed, oldest first.
    std::vector<TfrmSlidePopUp*> Windows() const;

private:
    friend class TfrmSlidePopUp;

    TaskbarSide TaskbarEdge(TDefaultMonitor monitor) const;
    QRect WorkArea(TDefaultMonitor monitor) const;
    std::optional<platform::ScreenAreas> Areas(TDefaultMonitor monitor) const;

    platform::Shell* m_shell;
    const platform::Screens* m_screens;
    PopupTimerFactory m_makeTimer = MakeQtPopupTimer;
    std::vector<QPointer<TfrmSlidePopUp>> m_windows;
};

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
    bool m_freed = false;
};

// One colour of a gradient from `from` (step 0) to `to` (step n): per channel, from + i * (to - from) / n
// with the division rounded to the nearest integer, halves away from zero.
QColor Blend(const QColor& from, const QColor& to, int i, int n);

} // namespace kvf::components
