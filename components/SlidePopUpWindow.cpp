/*
 * Builds and runs one popup window from a copy of TSlidePopUp's properties taken in the
 * constructor. PresentPopUp places it with the owner's NextOffset, advances that offset for the
 * next popup, paints the picture and starts either tmrScroll or tmrExit. The timers chain:
 * tmrScroll steps the window out until its step reports done and then starts tmrExit, whose tick
 * starts tmrScrollDown, which steps back until no rectangle is left and the window closes. Clicks
 * and every close end in FormClose, and every move goes through SetBounds.
 */
#include "components/SlidePopUpWindow.h"

#include "components/SlidePopUp.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace kvf::components {
namespace {

constexpr int kScrollInterval = 25; // ms per slide step
// tmrExit's interval only until PresentPopUp replaces it with TimeOut in milliseconds.
constexpr int kFirstTimeOut = 10000;
// Height in pixels of the strip laid along the bottom of the border's contents.
constexpr int kStripHeight = 3;
constexpr int kBevelWidth = 2;
constexpr int kTextMargin = 15; // the body text is this much narrower than the window
const QString kStripResource = QStringLiteral(":/popup/STRIP.png");

} // namespace

// The window keeps its own copies, so property changes on the component after this reach only
// windows made later; ScrollSpeed is already 1 to 50 and fits a quint8.
TfrmSlidePopUp::TfrmSlidePopUp(TSlidePopUp* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_owner(owner), DefaultMonitor(owner->DefaultMonitor), PopWidth(owner->Width), PopHeight(owner->Height),
      Text(owner->Text), URL(owner->URL), Title(owner->Title), TimeOut(owner->TimeOut), IconBitmap(owner->IconBitmap),
      AllowScroll(owner->Options.testFlag(TSlidePopupOption::spAllowScroll)),
      AllowHyperlink(owner->Options.testFlag(TSlidePopupOption::spAllowHyperlink)),
      ScrollSpeed(static_cast<quint8>(int(owner->ScrollSpeed))), Font(owner->Font), HoverFont(owner->HoverFont),
      TitleFont(owner->TitleFont), TextCursor(owner->TextCursor), GradientColor1(owner->GradientColor1),
      GradientColor2(owner->GradientColor2), GradientOrientation(owner->GradientOrientation),
      BackgroundDrawMethod(owner->BackgroundDrawMethod)
{
    setObjectName(QStringLiteral("frmSlidePopUp"));
    // A notification: it never takes the focus from the window the user works in, and it does not keep
    // the program running once the main window has closed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    resize(PopWidth, PopHeight);

    pnlBorder = new QFrame(this);
    pnlBorder->setObjectName(QStringLiteral("pnlBorder"));
    pnlBorder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlBorder->setLineWidth(kBevelWidth);
    pnlBorder->setGeometry(rect());

    imgGradient = new PopupImage(pnlBorder);
    imgGradient->setObjectName(QStringLiteral("imgGradient"));
    imgGradient->setGeometry(pnlBorder->contentsRect());
    imgGradient->OnMouseUp = [this](Qt::MouseButton button) { imgGradientMouseUp(button); };

    imgIcon = new PopupImage(pnlBorder);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // Sized to the bitmap, so a null bitmap gives an empty widget; the icon itself is painted onto
    // the gradient canvas in PresentPopUp.
    imgIcon->setGeometry(QRect(QPoint(3, 8), IconBitmap.size()));
    imgIcon->OnMouseUp = [this](Qt::MouseButton button) { imgIconMouseUp(button); };

    lblText = new TMouseLabel(pnlBorder);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A placeholder; CenterText replaces the geometry once the text and font are known.
    lblText->setGeometry(9, 49, 3, 13);
    lblText->OnMouseEnter = [this] { lblTextMouseEnter(); };
    lblText->OnMouseLeave = [this] { lblTextMouseLeave(); };
    lblText->OnClick = [this] { lblTextClick(); };
    lblText->OnMouseUp = [this](Qt::MouseButton button) { lblTextMouseUp(button); };

    lblTitle = new TMouseLabel(pnlBorder);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(48, 8);
    lblTitle->OnMouseUp = [this](Qt::MouseButton button) { lblTitleMouseUp(button); };

    // Each timer comes from the owner's factory with the 25 ms step interval and calls back into
    // this window through its member pointer.
    const std::pair<std::unique_ptr<PopupTimer>*, void (TfrmSlidePopUp::*)()> timers[] = {
        {&tmrExit, &TfrmSlidePopUp::tmrExitTimer},
        {&tmrScroll, &TfrmSlidePopUp::tmrScrollTimer},
        {&tmrScrollDown, &TfrmSlidePopUp::tmrscrollDownTimer},
    };
    for (const auto& [timer, handler] : timers) {
        *timer = m_owner->m_makeTimer();
        (*timer)->SetInterval(kScrollInterval);
        (*timer)->SetHandler([this, handler = handler] { (this->*handler)(); });
    }
    tmrExit->SetInterval(kFirstTimeOut);
    // Gives Bounds() a value before PresentPopUp places the window.
    m_bounds = geometry();
}

TfrmSlidePopUp::~TfrmSlidePopUp() = default;

void TfrmSlidePopUp::SetBounds(const QRect& bounds)
{
    // Stored first, so the next slide step reads the rectangle just applied.
    m_bounds = bounds;
    // An overlay's widget is never shown on screen, so only its size matters; the overlay takes
    // the position.
    if (m_overlay) {
        resize(bounds.size());
        m_overlay->SetBounds(bounds);
    } else {
        setGeometry(bounds);
    }
}

void TfrmSlidePopUp::ApplyFont(QLabel* label, const PopupFont& font)
{
    label->setFont(font.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, font.color.Resolve());
    label->setPalette(palette);
}

void TfrmSlidePopUp::PresentPopUp()
{
    const QRect work = m_owner->WorkArea(DefaultMonitor);
    resize(PopWidth, PopHeight);

    // Made here rather than in the constructor; with the default 148 x 121 and the 2-pixel bevel
    // the contents are 144 x 117 at (2, 2), so the strip covers rows 116 to 118.
    imgStrip = new PopupImage(pnlBorder);
    imgStrip->setObjectName(QStringLiteral("imgStrip"));
    imgStrip->Stretch = true;
    const QRect client = pnlBorder->contentsRect();
    imgStrip->setGeometry(client.x(), client.y() + client.height() - kStripHeight, client.width(), kStripHeight);
    lblText->setCursor(TextCursor);

    Edge = m_owner->TaskbarEdge(DefaultMonitor);
    FreeOnClose = true;

    const PopupMargins margins = m_owner->Margins();
    // Read before NextOffset is advanced; the window keeps it as CascadeOffset for its slide
    // steps. When PopupPosition finds no place the window stays where it is.
    const int offset = m_owner->NextOffset;
    const QPoint position = PopupPosition(Edge, work, size(), offset, margins).value_or(pos());
    CascadeOffset = offset;
    m_owner->NextOffset = NextStackOffset(Edge, offset, PopHeight, margins,
                                          m_owner->Options.testFlag(TSlidePopupOption::spCascadePopups));

    ApplyFont(lblTitle, TitleFont);
    lblTitle->setText(Title);
    setWindowTitle(Title); // how the desktop's tools and readers name the window
    lblTitle->adjustSize();

    if (m_owner->m_overlays) {
        const auto areas = m_owner->Areas(DefaultMonitor);
        // Make may give no overlay; the check below then falls back to a native window.
        m_overlay = m_owner->m_overlays->Make(this, areas ? areas->geometry : QRect());
    }
    if (m_overlay) {
        // The desktop shows a picture of the widget; it is never a window of its own.
        setAttribute(Qt::WA_DontShowOnScreen);
    } else {
        // The native window exists from here on, so it can be placed and stacked before it is first shown.
        create();
    }
    // The final place is set first; with scrolling, SlideStartLine derives the start from it and
    // replaces it.
    SetBounds(QRect(position, size()));

    // The panel and the picture keep their full size from now on: a window made smaller while it slides
    // shows a part of them.
    pnlBorder->setGeometry(0, 0, PopWidth, PopHeight);
    imgGradient->setGeometry(pnlBorder->contentsRect());

    DrawBackground();

    if (IconBitmap.isNull()) {
        // Without an icon the title moves from x 48 to 8.
        lblTitle->move(8, lblTitle->y());
    } else {
        QPainter(&imgGradient->Canvas())
            .drawImage(m_owner->IconLeft, m_owner->IconTop, WithTransparentColor(IconBitmap));
    }

    // Seconds to milliseconds: the default 10 gives 10000.
    tmrExit->SetInterval(TimeOut * 1000);

    // Without scrolling the window appears at its final place and only the time-out runs.
    if (AllowScroll) {
        const QRect line = SlideStartLine(Edge, m_bounds);
        SetBounds(line);
        tmrScroll->Start();
    } else {
        tmrExit->Start();
    }

    show();

    // Laid out after show, from the full-size border panel set above.
    ApplyFont(lblText, Font);
    CenterText();
    if (m_overlay) {
        // The overlay is refreshed once the text is in place.
        m_overlay->Update();
    }
}

void TfrmSlidePopUp::DrawBackground()
{
    QImage& canvas = imgGradient->Canvas();
    const QImage& background = m_owner->BackgroundImage;
    QPainter painter(&canvas);
    if (background.isNull()) {
        // The strip gets its picture only here, with the gradient; with a background image it
        // stays blank.
        if (QImage strip(kStripResource); !strip.isNull()) {
            imgStrip->Picture = strip;
        }
        QImage gradient(canvas.size(), QImage::Format_RGB32);
        QPainter lines(&gradient);
        const QColor from = GradientColor1.Resolve();
        const QColor to = GradientColor2.Resolve();
        if (GradientOrientation == TOrientation::mbVertical) {
            const int n = gradient.height();
            // Runs to n inclusive, one line per row with Blend weighted i of n, so the last line
            // lies just past the canvas.
            for (int i = 0; i <= n; ++i) {
                lines.setPen(Blend(from, to, i, n));
                lines.drawLine(0, i, gradient.width(), i);
            }
        } else {
            const int n = gradient.width();
            for (int i = 0; i <= n; ++i) {
                lines.setPen(Blend(from, to, i, n));
                lines.drawLine(i, 0, i, gradient.height());
            }
        }
        lines.end();
        painter.drawImage(0, 0, gradient);
    } else {
        const QImage picture = WithTransparentColor(background);
        switch (BackgroundDrawMethod) {
        case TSlideImageDrawMethod::dmActualSize:
            painter.drawImage(0, 0, picture);
            break;
        case TSlideImageDrawMethod::dmTile:
            // Steps by the picture's size; a picture larger than the canvas is drawn once at the
            // origin and clipped.
            for (int x = 0; x < canvas.width(); x += picture.width()) {
                for (int y = 0; y < canvas.height(); y += picture.height()) {
                    painter.drawImage(x, y, picture);
                }
            }
            break;
        case TSlideImageDrawMethod::dmFit:
            painter.drawImage(canvas.rect(), picture);
            break;
        }
    }
    imgGradient->update();
}

void TfrmSlidePopUp::CenterText()
{
    lblText->setText(Text);
    // With the default width the text is 148 - 15 = 133 pixels wide; HalfToEven splits what is
    // left between the two sides.
    const int width = pnlBorder->width() - kTextMargin;
    // heightForWidth is negative for a label that has no height-for-width; such a label gets
    // height 0.
    const int height = std::max(lblText->heightForWidth(width), 0);
    lblText->setGeometry(HalfToEven(pnlBorder->width() - width), HalfToEven(pnlBorder->height() - height), width,
                         height);
}

void TfrmSlidePopUp::tmrScrollTimer()
{
    // tmrExit is never started on this path, so the window never times out either.
    if (Edge == TaskbarSide::None) {
        return; // nowhere to slide from: the timer keeps running
    }
    const SlideStep step = SlideOutStep(Edge, m_bounds, ScrollSpeed, QSize(PopWidth, PopHeight),
                                        m_owner->WorkArea(DefaultMonitor), CascadeOffset, m_owner->Margins());
    SetBounds(step.bounds);
    if (step.done) {
        tmrScroll->Stop();
        tmrExit->Start();
    }
}

void TfrmSlidePopUp::tmrExitTimer()
{
    // Stopped at once, so the time-out acts a single time.
    tmrExit->Stop();
    tmrScrollDown->Start();
}

void TfrmSlidePopUp::tmrscrollDownTimer()
{
    if (Edge == TaskbarSide::None) {
        return; // the window stays
    }
    // No rectangle means the slide back has finished.
    if (const auto bounds = SlideBackStep(Edge, m_bounds, ScrollSpeed)) {
        SetBounds(*bounds);
    } else {
        CloseWindow();
    }
}

void TfrmSlidePopUp::lblTextMouseEnter()
{
    // The hover font can change the text's size, so the text is laid out again.
    if (AllowHyperlink) {
        ApplyFont(lblText, HoverFont);
        CenterText();
    }
}

void TfrmSlidePopUp::lblTextMouseLeave()
{
    if (AllowHyperlink) {
        ApplyFont(lblText, Font);
        CenterText();
    }
}

void TfrmSlidePopUp::lblTextClick()
{
    // A close raised from inside the handlers only hides the window; FreeOnClose is set back
    // before the closing call below, so that call frees it.
    FreeOnClose = false;
    if (AllowHyperlink) {
        if (m_owner->OnURLClick) {
            // Here the sender is the window, whereas ClickAndClose passes the component.
            m_owner->OnURLClick(this, URL);
        }
        if (m_owner->Options.testFlag(TSlidePopupOption::spAutoOpenURL) && m_owner->m_shell) {
            m_owner->m_shell->Open(URL);
        }
    } else if (m_owner->OnClick) {
        m_owner->OnClick(this);
    }
    FreeOnClose = true;
    CloseWindow();
}

void TfrmSlidePopUp::lblTextMouseUp(Qt::MouseButton button)
{
    // Only the right button closes here; a left click goes through lblTextClick.
    if (button == Qt::RightButton) {
        ClickAndClose();
    }
}

void TfrmSlidePopUp::imgGradientMouseUp(Qt::MouseButton)
{
    ClickAndClose();
}

void TfrmSlidePopUp::imgIconMouseUp(Qt::MouseButton)
{
    ClickAndClose();
}

void TfrmSlidePopUp::lblTitleMouseUp(Qt::MouseButton)
{
    ClickAndClose();
}

void TfrmSlidePopUp::ClickAndClose()
{
    if (m_owner->OnClick) {
        FreeOnClose = false;
        m_owner->OnClick(m_owner);
        FreeOnClose = true;
    }
    CloseWindow();
}

void TfrmSlidePopUp::CloseWindow()
{
    // A visible window goes through close() and its closeEvent.
    if (isVisible()) {
        close();
    } else {
        FormClose(); // Qt sends a hidden window no close event
    }
}

void TfrmSlidePopUp::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose();
}

void TfrmSlidePopUp::FormClose()
{
    // A closed window neither slides nor times out any more, even in the moment before it is freed.
    for (PopupTimer* timer : {tmrExit.get(), tmrScroll.get(), tmrScrollDown.get()}) {
        timer->Stop();
    }
    m_overlay.reset(); // a closed window shows nothing, also while it is only hidden
    // m_freed keeps a second close from lowering OpenCount again or scheduling a second deletion.
    if (!FreeOnClose || m_freed) {
        return; // only hidden: the handler that raised the event closes it for good
    }
    m_freed = true;
    // OpenCount never drops below zero.
    if (m_owner->OpenCount > 0) {
        --m_owner->OpenCount;
    }
    // Deleted later, so the handler or timer callback still running on this window returns first.
    deleteLater();
}

} // namespace kvf::components
