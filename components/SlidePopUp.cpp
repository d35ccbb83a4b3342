/*
 * Creates and tracks the slide-in popup windows. ShowPopUp finds the panel side and the work area
 * of the chosen monitor, checks the stack for room, then creates a TfrmSlidePopUp and starts it.
 * Windows are held through QPointer, so destroyed ones read as null and are skipped or pruned.
 * LastEdge, OpenCount and NextOffset carry the stack between calls.
 */
#include "components/SlidePopUp.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

#include <algorithm>

namespace kvf::components {
namespace {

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
    // taCenter and any value not listed center the text horizontally.
    return Qt::AlignHCenter;
}

} // namespace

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
        // A destroyed window's QPointer yields null, and deleting null has no effect.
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
        // dmMainForm uses the owner when it is a widget; any other monitor value passes no point.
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
    // A changed panel side restarts the stack, because offsets along the old side no longer apply.
    if (edge != LastEdge) {
        LastEdge = edge;
        OpenCount = 0;
    }
    const QRect work = WorkArea(DefaultMonitor);
    // The first popup of a stack takes offset 0 without a room check. A later one that would leave
    // the work area is refused: false is returned and no window is made.
    if (OpenCount <= 0) {
        NextOffset = 0;
    } else {
        const bool room = HasRoom(LastEdge, work, NextOffset, Height, Margins());
        if (!room) {
            return false;
        }
    }

    ++OpenCount;
    auto* window = new TfrmSlidePopUp(this);
    // Entries of closed windows are dropped before the new one is added, so the list does not grow
    // with every popup.
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), nullptr), m_windows.end());
    m_windows.emplace_back(window);
    window->lblText->setAlignment(HorizontalAlignment(TextAlignment) | Qt::AlignVCenter);
    window->pnlBorder->setGeometry(0, 0, window->PopWidth, window->PopHeight);
    window->PresentPopUp();
    return true;
}

} // namespace kvf::components
