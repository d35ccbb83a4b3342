/*
 * Builds a frameless, always-on-top note window with a bold title and a centred, wrapped text, and
 * places each new one in a column at the right edge of the primary screen's work area. Show finds
 * the top of the highest visible NotePopup among the top-level widgets and puts the new one a
 * popup's height plus a gap above it, so popups stack upwards from the bottom. Each popup deletes
 * itself when it closes, by its time-out or by a click, which also takes it out of that search.
 */
#include "app/NotePopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace kvf::app {
namespace {

// kMargin keeps popups off the work area's right edge; kGap separates stacked popups from each
// other and from the bottom edge.
constexpr int kMargin = 16;
constexpr int kGap = 2;

// The top edge of the highest popup still open, if any.
std::optional<int> HighestOpenTop()
{
    std::optional<int> top;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<NotePopup*>(widget) && widget->isVisible()) {
            // value_or seeds the first match with its own y, so top ends as the smallest y, the
            // highest on screen; with no visible popup it stays empty.
            top = std::min(top.value_or(widget->y()), widget->y());
        }
    }
    return top;
}

} // namespace

NotePopup::NotePopup(const QString& title, const QString& text)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("NotePopup"));
    // The popup is freed however it is closed, and it is shown without becoming the active window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);

    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("PopupTitle"));
    // Plain text, so markup in a title or note is shown as typed rather than interpreted.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName(QStringLiteral("PopupText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel, 1);

    // With this as the context object, the timer is dropped if a click already closed and deleted
    // the popup.
    QTimer::singleShot(kTimeOutMs, this, &QWidget::close);
}

NotePopup* NotePopup::Show(const QString& title, const QString& text)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the popup is shown where the window system puts it, unstacked, and
    // is never refused.
    if (!screen) {
        auto* popup = new NotePopup(title, text);
        popup->show();
        return popup;
    }
    // Stacked above the highest open popup rather than by count, so a new one never covers one still open
    // after a lower one was closed; one that would leave the work area is not shown.
    const QRect area = screen->availableGeometry();
    // Example: a work-area bottom of 1079 gives a base of 1079 - 2 - 123 = 954.
    const int base = area.bottom() - kGap - (kHeight + kGap);
    const auto highest = HighestOpenTop();
    // The min keeps a new popup no lower than base. Above 954 comes 831, then 708 and so on. With
    // the area's top at 0, eight fit (the last at 93), and a ninth at -30 is refused.
    const int top = highest ? std::min(*highest - (kHeight + kGap), base) : base;
    if (top < area.top()) {
        return nullptr;
    }
    auto* popup = new NotePopup(title, text);
    // The popup's right edge sits kMargin pixels inside the work area's right edge.
    popup->move(area.right() - kMargin - kWidth, top);
    popup->show();
    return popup;
}

void NotePopup::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted so it goes no further; close then deletes the popup.
    event->accept();
    close();
}

} // namespace kvf::app
