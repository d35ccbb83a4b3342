#include "app/NotePopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kvf::app {
namespace {

constexpr int kMargin = 16;
constexpr int kGap = 2;

int OpenPopups()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<NotePopup*>(widget) && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

} // namespace

NotePopup::NotePopup(const QString& title, const QString& text)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("NotePopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);

    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("PopupTitle"));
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

    QTimer::singleShot(kTimeOutMs, this, &QWidget::close);
}

NotePopup* NotePopup::Show(const QString& title, const QString& text)
{
    auto* popup = new NotePopup(title, text);
    const int stacked = OpenPopups();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        popup->move(area.right() - kMargin - kWidth, area.bottom() - kGap - (stacked + 1) * (kHeight + kGap));
    }
    popup->show();
    return popup;
}

void NotePopup::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    close();
}

} // namespace kvf::app
