#include "components/SlidePopUp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <array>
#include <utility>

namespace kvf::components {
namespace {

constexpr int kScrollInterval = 25; // ms per slide step
constexpr int kFirstTimeOut = 10000;
constexpr int kStripHeight = 3;
constexpr int kBevelWidth = 2;
constexpr int kTextMargin = 15; // the body text is this much narrower than the window
const QString kStripResource = QStringLiteral(":/popup/STRIP.png");

// The exclusive right and bottom edges, as window positions are computed from them.
int RightOf(const QRect& r)
{
    return r.x() + r.width();
}
int BottomOf(const QRect& r)
{
    return r.y() + r.height();
}

// a / 2 rounded to the nearest integer, halves to the even neighbour.
int HalfToEven(int a)
{
    const int q = a / 2;
    if (a % 2 == 0 || q % 2 == 0) {
        return q;
    }
    return q + (a > 0 ? 1 : -1);
}

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
int MulDivRounded(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// The picture with the colour of its bottom-left pixel made transparent, as pictures drawn over the
// background are.
QImage WithTransparentColor(const QImage& picture)
{
    QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;
    }
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & RGB_MASK) == key) {
                line[x] = 0;
            }
        }
    }
    return image;
}

Qt::Alignment HorizontalAlignment(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taLeftJustify:
        return Qt::AlignLeft;
    case TAlignment::taRightJustify:
        return Qt::AlignRight;
    case TAlignment::taCenter:
        break;
    }
    return Qt::AlignHCenter;
}

} // namespace

TaskbarSide TaskbarEdgeOf(const std::optional<platform::ScreenAreas>& areas)
{
    if (!areas) {
        return TaskbarSide::None;
    }
    const QRect& screen = areas->geometry;
    const QRect& work = areas->workArea;
    // Bottom first: it wins a tie, as it is also the answer when nothing is cut.
    const std::array<std::pair<TaskbarSide, int>, 4> cuts = {{
        {TaskbarSide::Bottom, BottomOf(screen) - BottomOf(work)},
        {TaskbarSide::Right, RightOf(screen) - RightOf(work)},
        {TaskbarSide::Top, work.top() - screen.top()},
        {TaskbarSide::Left, work.left() - screen.left()},
    }};
    auto best = cuts[0];
    for (const auto& cut : cuts) {
        if (cut.second > best.second) {
            best = cut;
        }
    }
    return best.second > 0 ? best.first : TaskbarSide::Bottom;
}

QColor Blend(const QColor& from, const QColor& to, int i, int n)
{
    if (n <= 0) {
        return from;
    }
    const auto channel = [&](int a, int b) { return (a + MulDivRounded(i, b - a, n)) & 0xFF; };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

QColor PopupColor::Resolve() const
{
    return m_role ? QGuiApplication::palette().color(QPalette::Active, *m_role) : m_color;
}

QFont FixedFont(int pixelHeight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont SansFont(int pixelHeight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelHeight);
    return font;
}

// ---- TSlidePopUp ----

TSlidePopUp::TSlidePopUp(QObject* owner, platform::Shell* shell, const platform::Screens* screens,
                         const QString& programFolder)
    : QObject(owner), m_shell(shell), m_screens(screens)
{
    URL = QUrl::fromLocalFile(QDir(programFolder).absoluteFilePath(QStringLiteral("help.html"))).toString();
    HoverFont.font.setUnderline(true);
    HoverFont.color = Qt::blue;
    TitleFont.font.setBold(true);
}

TSlidePopUp::~TSlidePopUp()
{
    // The windows refer to the component: they go with it.
    for (const QPointer<TfrmSlidePopUp>& window : m_windows) {
        delete window.data();
    }
}

std::vector<TfrmSlidePopUp*> TSlidePopUp::Windows() const
{
    std::vector<TfrmSlidePopUp*> windows;
    for (const QPointer<TfrmSlidePopUp>& window : m_windows) {
        if (window) {
            windows.push_back(window.data());
        }
    }
    return windows;
}

std::optional<platform::ScreenAreas> TSlidePopUp::Areas(TDefaultMonitor monitor) const
{
    if (!m_screens) {
        return std::nullopt;
    }
    std::optional<QPoint> point;
    const QWidget* form = nullptr;
    if (monitor == TDefaultMonitor::dmMainForm) {
        form = qobject_cast<const QWidget*>(parent());
    } else if (monitor == TDefaultMonitor::dmActiveForm) {
        form = QApplication::activeWindow();
    }
    if (form) {
        point = form->window()->frameGeometry().center();
    }
    return m_screens->Areas(point);
}

TaskbarSide TSlidePopUp::TaskbarEdge(TDefaultMonitor monitor) const
{
    return TaskbarEdgeOf(Areas(monitor));
}

QRect TSlidePopUp::WorkArea(TDefaultMonitor monitor) const
{
    const auto areas = Areas(monitor);
    return areas ? areas->workArea : QRect();
}

bool TSlidePopUp::ShowPopUp()
{
    const TaskbarSide edge = TaskbarEdge(DefaultMonitor);
    if (edge != LastEdge) {
        LastEdge = edge;
        OpenCount = 0;
    }
    const QRect work = WorkArea(DefaultMonitor);
    if (OpenCount <= 0) {
        NextOffset = 0;
    } else {
        // Room means the whole popup stays inside the work area, also when the work area does not start
        // at the screen's top (a panel above the one the popups stack along, or a second monitor).
        bool room = true;
        switch (LastEdge) {
        case TaskbarSide::Top:
            room = work.top() + NextOffset + Height + PopupStartY <= BottomOf(work);
            break;
        case TaskbarSide::Left:
        case TaskbarSide::Right:
        case TaskbarSide::Bottom:
            room = BottomOf(work) - NextOffset - Height - PopupStartY >= work.top();
            break;
        case TaskbarSide::None:
            break;
        }
        if (!room) {
            return false;
        }
    }

    ++OpenCount;
    auto* window = new TfrmSlidePopUp(this);
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), nullptr), m_windows.end());
    m_windows.emplace_back(window);
    window->lblText->setAlignment(HorizontalAlignment(TextAlignment) | Qt::AlignVCenter);
    window->pnlBorder->setGeometry(0, 0, window->PopWidth, window->PopHeight);
    window->PresentPopUp();
    return true;
}

// ---- TMouseLabel ----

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

// ---- PopupImage ----

PopupImage::PopupImage(QWidget* parent) : QWidget(parent) {}

QImage& PopupImage::Canvas()
{
    if (Picture.isNull()) {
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

// ---- TfrmSlidePopUp ----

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
    imgIcon->setGeometry(QRect(QPoint(3, 8), IconBitmap.size()));
    imgIcon->OnMouseUp = [this](Qt::MouseButton button) { imgIconMouseUp(button); };

    lblText = new TMouseLabel(pnlBorder);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblText->setGeometry(9, 49, 3, 13);
    lblText->OnMouseEnter = [this] { lblTextMouseEnter(); };
    lblText->OnMouseLeave = [this] { lblTextMouseLeave(); };
    lblText->OnClick = [this] { lblTextClick(); };
    lblText->OnMouseUp = [this](Qt::MouseButton button) { lblTextMouseUp(button); };

    lblTitle = new TMouseLabel(pnlBorder);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(48, 8);
    lblTitle->OnMouseUp = [this](Qt::MouseButton button) { lblTitleMouseUp(button); };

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
    m_bounds = geometry();
}

TfrmSlidePopUp::~TfrmSlidePopUp() = default;

void TfrmSlidePopUp::SetBounds(const QRect& bounds)
{
    m_bounds = bounds;
    setGeometry(bounds);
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

    imgStrip = new PopupImage(pnlBorder);
    imgStrip->setObjectName(QStringLiteral("imgStrip"));
    imgStrip->Stretch = true;
    const QRect client = pnlBorder->contentsRect();
    imgStrip->setGeometry(client.x(), client.y() + client.height() - kStripHeight, client.width(), kStripHeight);
    lblText->setCursor(TextCursor);

    Edge = m_owner->TaskbarEdge(DefaultMonitor);
    FreeOnClose = true;

    QPoint position = pos();
    const int startX = m_owner->PopupStartX;
    const int startY = m_owner->PopupStartY;
    const int offset = m_owner->NextOffset;
    switch (Edge) {
    case TaskbarSide::Left:
        position = {work.left() + startX, BottomOf(work) - startY - height() - offset};
        break;
    case TaskbarSide::Top:
        position = {RightOf(work) - width() - startX, work.top() + startY + offset};
        break;
    case TaskbarSide::Right:
    case TaskbarSide::Bottom:
        position = {RightOf(work) - width() - startX, BottomOf(work) - startY - height() - offset};
        break;
    case TaskbarSide::None:
        break;
    }

    CascadeOffset = m_owner->NextOffset;
    if (!m_owner->Options.testFlag(TSlidePopupOption::spCascadePopups)) {
        m_owner->NextOffset = 0;
    } else if (Edge != TaskbarSide::None) {
        m_owner->NextOffset += PopHeight + m_owner->PopupMarge;
    }

    ApplyFont(lblTitle, TitleFont);
    lblTitle->setText(Title);
    setWindowTitle(Title); // how the desktop's tools and readers name the window
    lblTitle->adjustSize();

    // The native window exists from here on, so it can be placed and stacked before it is first shown.
    create();
    SetBounds(QRect(position, size()));

    // The panel and the picture keep their full size from now on: a window made smaller while it slides
    // shows a part of them.
    pnlBorder->setGeometry(0, 0, PopWidth, PopHeight);
    imgGradient->setGeometry(pnlBorder->contentsRect());

    DrawBackground();

    if (IconBitmap.isNull()) {
        lblTitle->move(8, lblTitle->y());
    } else {
        QPainter(&imgGradient->Canvas())
            .drawImage(m_owner->IconLeft, m_owner->IconTop, WithTransparentColor(IconBitmap));
    }

    tmrExit->SetInterval(TimeOut * 1000);

    if (AllowScroll) {
        QRect line = m_bounds;
        switch (Edge) {
        case TaskbarSide::Left:
            line.setWidth(1);
            break;
        case TaskbarSide::Top:
            line.setHeight(1);
            break;
        case TaskbarSide::Right:
            line = QRect(line.x() + line.width(), line.y(), 1, line.height());
            break;
        case TaskbarSide::Bottom:
            line = QRect(line.x(), line.y() + line.height(), line.width(), 1);
            break;
        case TaskbarSide::None:
            break;
        }
        SetBounds(line);
        tmrScroll->Start();
    } else {
        tmrExit->Start();
    }

    show();

    ApplyFont(lblText, Font);
    CenterText();
}

void TfrmSlidePopUp::DrawBackground()
{
    QImage& canvas = imgGradient->Canvas();
    const QImage& background = m_owner->BackgroundImage;
    QPainter painter(&canvas);
    if (background.isNull()) {
        if (QImage strip(kStripResource); !strip.isNull()) {
            imgStrip->Picture = strip;
        }
        QImage gradient(canvas.size(), QImage::Format_RGB32);
        QPainter lines(&gradient);
        const QColor from = GradientColor1.Resolve();
        const QColor to = GradientColor2.Resolve();
        if (GradientOrientation == TOrientation::mbVertical) {
            const int n = gradient.height();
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
    const int width = pnlBorder->width() - kTextMargin;
    const int height = std::max(lblText->heightForWidth(width), 0);
    lblText->setGeometry(HalfToEven(pnlBorder->width() - width), HalfToEven(pnlBorder->height() - height), width,
                         height);
}

void TfrmSlidePopUp::tmrScrollTimer()
{
    const int s = ScrollSpeed;
    QRect r = m_bounds;
    bool done = false;
    switch (Edge) {
    case TaskbarSide::Left:
        if (r.width() + s < PopWidth) {
            r.setWidth(r.width() + s);
        } else {
            r.setWidth(PopWidth);
            done = true;
        }
        break;
    case TaskbarSide::Top:
        if (r.height() + s < PopHeight) {
            r.setHeight(r.height() + s);
        } else {
            r.setHeight(PopHeight);
            done = true;
        }
        break;
    case TaskbarSide::Right:
        if (r.width() + s < PopWidth) {
            r = QRect(r.x() - s, r.y(), r.width() + s, r.height());
        } else {
            const QRect work = m_owner->WorkArea(DefaultMonitor);
            r = QRect(RightOf(work) - m_owner->PopupStartX - PopWidth, r.y(), PopWidth, r.height());
            done = true;
        }
        break;
    case TaskbarSide::Bottom:
        if (r.height() + s < PopHeight) {
            r = QRect(r.x(), r.y() - s, r.width(), r.height() + s);
        } else {
            const QRect work = m_owner->WorkArea(DefaultMonitor);
            r = QRect(r.x(), BottomOf(work) - m_owner->PopupStartY - PopHeight - CascadeOffset, r.width(), PopHeight);
            done = true;
        }
        break;
    case TaskbarSide::None:
        return;
    }
    SetBounds(r);
    if (done) {
        tmrScroll->Stop();
        tmrExit->Start();
    }
}

void TfrmSlidePopUp::tmrExitTimer()
{
    tmrExit->Stop();
    tmrScrollDown->Start();
}

void TfrmSlidePopUp::tmrscrollDownTimer()
{
    const int s = ScrollSpeed;
    QRect r = m_bounds;
    switch (Edge) {
    case TaskbarSide::Left:
        r.setWidth(r.width() - s);
        break;
    case TaskbarSide::Top:
        r.setHeight(r.height() - s);
        break;
    case TaskbarSide::Right:
        r = QRect(r.x() + s, r.y(), r.width() - s, r.height());
        break;
    case TaskbarSide::Bottom:
        r = QRect(r.x(), r.y() + s, r.width(), r.height() - s);
        break;
    case TaskbarSide::None:
        return;
    }
    if (r.width() <= 0 || r.height() <= 0) {
        CloseWindow();
        return;
    }
    SetBounds(r);
}

void TfrmSlidePopUp::lblTextMouseEnter()
{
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
    FreeOnClose = false;
    if (AllowHyperlink) {
        if (m_owner->OnURLClick) {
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
    if (!FreeOnClose || m_freed) {
        return; // only hidden: the handler that raised the event closes it for good
    }
    m_freed = true;
    if (m_owner->OpenCount > 0) {
        --m_owner->OpenCount;
    }
    deleteLater();
}

} // namespace kvf::components
