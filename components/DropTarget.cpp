/*
 * Makes one widget a drag-and-drop target by filtering its drag events, and those of its viewport
 * when it is a scroll area. It translates them into drop-effect bitmasks for the OnEnter,
 * OnDragOver, OnDrop and OnLeave handlers. A property on the widget marks it as taken, so a second
 * registration throws. Entering checks the formats, records the visible scroll bars and margin,
 * and may read the data early. Moving picks an effect and drives a scroll timer. Dropping reads
 * the data if needed, raises OnDrop and resets. TDropFileTarget supplies the accepted format
 * (local file paths) and the data it reads.
 */
#include "components/DropTarget.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>

namespace kvf::components {
namespace {

using namespace std::chrono_literals;

// Marks the widget a drop target is registered on, so that a second one is refused as the desktop's
// drag-and-drop registry refuses it.
constexpr const char* kRegisteredProperty = "kvfDropTarget";
// The effects Qt can be answered with. The scroll bit is stripped before any answer.
constexpr std::uint32_t kChoosable = kDropEffectCopy | kDropEffectMove | kDropEffectLink;

TShiftState ShiftStateOf(const QDropEvent* event)
{
    TShiftState state;
    const Qt::KeyboardModifiers keys = event->modifiers();
    const Qt::MouseButtons buttons = event->buttons();
    state.setFlag(ssShift, keys.testFlag(Qt::ShiftModifier));
    state.setFlag(ssAlt, keys.testFlag(Qt::AltModifier));
    state.setFlag(ssCtrl, keys.testFlag(Qt::ControlModifier));
    state.setFlag(ssLeft, buttons.testFlag(Qt::LeftButton));
    state.setFlag(ssRight, buttons.testFlag(Qt::RightButton));
    state.setFlag(ssMiddle, buttons.testFlag(Qt::MiddleButton));
    return state;
}

// Maps the actions the drag source offers onto the same bits the handlers see.
std::uint32_t EffectsOf(Qt::DropActions actions)
{
    std::uint32_t effects = kDropEffectNone;
    if (actions.testFlag(Qt::CopyAction)) {
        effects |= kDropEffectCopy;
    }
    if (actions.testFlag(Qt::MoveAction)) {
        effects |= kDropEffectMove;
    }
    if (actions.testFlag(Qt::LinkAction)) {
        effects |= kDropEffectLink;
    }
    return effects;
}

// Qt takes one action per answer; a handler that left several effects gets the first of them.
Qt::DropAction ActionOf(std::uint32_t effect)
{
    if (effect & kDropEffectCopy) {
        return Qt::CopyAction;
    }
    if (effect & kDropEffectMove) {
        return Qt::MoveAction;
    }
    if (effect & kDropEffectLink) {
        return Qt::LinkAction;
    }
    return Qt::IgnoreAction;
}

void Answer(QDropEvent* event, std::uint32_t effect)
{
    const Qt::DropAction action = ActionOf(effect);
    event->setDropAction(action);
    // Ignoring tells the source that a drop here would be refused.
    if (action == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->accept();
    }
}

// Returns null for a widget that carries no mark.
QObject* RegisteredOn(const QWidget* control)
{
    return control->property(kRegisteredProperty).value<QObject*>();
}

QString NameOf(const QWidget* control)
{
    return control->objectName();
}

} // namespace

TDropTarget::TDropTarget(QObject* owner) : QObject(owner)
{
    ScrollTimer = new QTimer(this);
    ScrollTimer->setObjectName(QStringLiteral("ScrollTimer"));
    // Each tick scrolls one step, so the 100 ms interval sets the autoscroll speed.
    ScrollTimer->setInterval(100ms);
    connect(ScrollTimer, &QTimer::timeout, this, &TDropTarget::ScrollTimerTick);
}

TDropTarget::~TDropTarget()
{
    // Only what is ours is undone here; a destructor must not throw.
    if (m_target && RegisteredOn(m_target) == this) {
        Unhook();
    }
}

void TDropTarget::RegisterTarget(QWidget* control)
{
    // Registering the current widget again changes nothing. A null control only revokes the
    // current one.
    if (control == m_target) {
        return;
    }
    // Revoking first may throw when the old widget's mark is no longer ours.
    if (m_target) {
        RevokeTarget();
    }
    m_target = control;
    if (!control) {
        return;
    }
    if (RegisteredOn(control)) {
        throw std::runtime_error(("Failed to Register " + NameOf(control)).toStdString());
    }
    control->setProperty(kRegisteredProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // The widget's own setting is kept so that Unhook can put it back.
    m_targetAcceptedDrops = control->acceptDrops();
    // Drags over the header and scroll bars reach the list itself, those over the rows its viewport.
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    // Moves over the rows arrive from the viewport, so it needs the same filter.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) {
        area->viewport()->installEventFilter(this);
    }
}

void TDropTarget::RevokeTarget()
{
    if (!m_target) {
        return;
    }
    // Another target's mark on the widget is refused, as the registry refuses it.
    if (RegisteredOn(m_target) != this) {
        throw std::runtime_error(("Failed to Unregister " + NameOf(m_target)).toStdString());
    }
    Unhook();
}

void TDropTarget::Unhook()
{
    // Stopping the timer and dropping the data come before the target is cleared, so no tick or
    // event is left working on a released widget.
    ScrollTimer->stop();
    m_dataObject = nullptr;
    m_target->removeEventFilter(this);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_target.data())) {
        area->viewport()->removeEventFilter(this);
    }
    m_target->setAcceptDrops(m_targetAcceptedDrops);
    m_target->setProperty(kRegisteredProperty, QVariant());
    m_target = nullptr;
}

QWidget* TDropTarget::ClientArea() const
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_target.data())) {
        return area->viewport();
    }
    return m_target;
}

QPoint TDropTarget::ClientPoint(QWidget* watched, QPointF position) const
{
    const QPoint point = position.toPoint();
    QWidget* area = ClientArea();
    // Events from the control itself, such as over the header, are mapped through global
    // coordinates into the viewport. If the viewport starts 20 px below the list's top, a list
    // point at y 30 becomes viewport y 10.
    return watched == area ? point : area->mapFromGlobal(watched->mapToGlobal(point));
}

std::uint32_t TDropTarget::ChooseDropEffect(TShiftState ShiftState, QPoint Point, std::uint32_t allowed)
{
    // Only effects that both the drag source allows and Dragtypes enables remain.
    std::uint32_t masked = kDropEffectNone;
    if (Dragtypes.testFlag(dtCopy)) {
        masked |= allowed & kDropEffectCopy;
    }
    if (Dragtypes.testFlag(dtMove)) {
        masked |= allowed & kDropEffectMove;
    }
    if (Dragtypes.testFlag(dtLink)) {
        masked |= allowed & kDropEffectLink;
    }
    // A handler's choice is returned as it stands, without the default choice or the scroll bit.
    if (OnGetDropEffect) {
        std::uint32_t effect = masked;
        OnGetDropEffect(*this, ShiftState, Point, effect);
        return effect;
    }

    // Shift+Ctrl asks for a link and Shift alone for a move. Otherwise copy is preferred, then
    // move, then link. For example, Shift with only copy allowed still gives copy.
    const bool shift = ShiftState.testFlag(ssShift);
    const bool ctrl = ShiftState.testFlag(ssCtrl);
    std::uint32_t effect = kDropEffectNone;
    if (shift && ctrl && (masked & kDropEffectLink)) {
        effect = kDropEffectLink;
    } else if (shift && !ctrl && (masked & kDropEffectMove)) {
        effect = kDropEffectMove;
    } else if (masked & kDropEffectCopy) {
        effect = kDropEffectCopy;
    } else if (masked & kDropEffectMove) {
        effect = kDropEffectMove;
    } else if (masked & kDropEffectLink) {
        effect = kDropEffectLink;
    }

    // With a margin of 16 and a viewport 200 px high, y 190 lies past 184 and adds the scroll bit,
    // if the vertical bar was visible on entry.
    if (const QWidget* area = m_target ? ClientArea() : nullptr) {
        const bool nearSide = Point.x() < ScrollMargin || Point.x() > area->width() - ScrollMargin;
        const bool nearEnd = Point.y() < ScrollMargin || Point.y() > area->height() - ScrollMargin;
        if ((ScrollBars.testFlag(Qt::Horizontal) && nearSide) || (ScrollBars.testFlag(Qt::Vertical) && nearEnd)) {
            effect |= kDropEffectScroll;
        }
    }
    return effect;
}

void TDropTarget::RaiseEnter(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect)
{
    if (OnEnter) {
        OnEnter(*this, ShiftState, Point, Effect);
    }
}

void TDropTarget::RaiseDragOver(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect)
{
    if (OnDragOver) {
        OnDragOver(*this, ShiftState, Point, Effect);
    }
}

void TDropTarget::RaiseDrop(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect)
{
    if (OnDrop) {
        OnDrop(*this, ShiftState, Point, Effect);
    }
}

void TDropTarget::RaiseLeave()
{
    if (OnLeave) {
        OnLeave(*this);
    }
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // Once the target is unregistered, or for non-widget objects, events pass on untouched.
    if (!m_target || !widget) {
        return QObject::eventFilter(watched, event);
    }
    // Drag events are consumed, so the watched widget's own drag handling never runs.
    switch (event->type()) {
    case QEvent::DragEnter:
        DragEnter(widget, static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        DragOver(widget, static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        DragLeave();
        event->accept();
        return true;
    case QEvent::Drop:
        Drop(widget, static_cast<QDropEvent*>(event));
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void TDropTarget::DragEnter(QWidget* watched, QDragEnterEvent* event)
{
    // Clears what a previous drag may have left.
    ResetDropData();
    m_dataObject = event->mimeData();
    const QPoint point = ClientPoint(watched, event->position());
    LastPoint = point;

    // The entry itself is always taken, so that this target goes on receiving the drag's moves, leave
    // and drop: Qt answers the drag source with the move that follows every entry.
    event->accept();
    // With formats refused, the null data object makes every later move answer none and Drop
    // refuse.
    if (!AcceptsFormats()) {
        m_dataObject = nullptr;
        event->setDropAction(Qt::IgnoreAction);
        return;
    }

    // The visible bars and the margin (one line of the target's font) are taken once per entry and
    // reused on each move and tick.
    ScrollBars = {};
    ScrollMargin = std::abs(QFontMetrics(m_target->font()).height());
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_target.data())) {
        ScrollBars.setFlag(Qt::Horizontal, area->horizontalScrollBar()->isVisible());
        ScrollBars.setFlag(Qt::Vertical, area->verticalScrollBar()->isVisible());
    }
    if (GetDataOnEnter) {
        ReadDropData();
    }
    const TShiftState shift = ShiftStateOf(event);
    std::uint32_t effect = ChooseDropEffect(shift, point, EffectsOf(event->possibleActions()));
    RaiseEnter(shift, point, effect);
    // ActionOf only looks at copy, move and link bits, so a scroll bit a handler leaves in place
    // has no effect here.
    event->setDropAction(ActionOf(effect));
}

void TDropTarget::DragOver(QWidget* watched, QDragMoveEvent* event)
{
    const QPoint point = ClientPoint(watched, event->position());
    std::uint32_t effect = kDropEffectNone;
    if (m_dataObject) {
        const TShiftState shift = ShiftStateOf(event);
        effect = ChooseDropEffect(shift, point, EffectsOf(event->possibleActions()));
        RaiseDragOver(shift, point, effect);
        // Scrolling needs a visible bar and the scroll bit, which the handler may clear. The timer
        // is only started when idle so it keeps its pace.
        const bool scrolling = ScrollBars != Qt::Orientations{} && (effect & kDropEffectScroll);
        if (scrolling && !ScrollTimer->isActive()) {
            ScrollTimer->start();
        } else if (!scrolling) {
            ScrollTimer->stop();
        }
    }
    // Updated on every move, even unaccepted ones, because the timer reads it.
    LastPoint = point;
    Answer(event, effect);
}

void TDropTarget::ScrollTimerTick()
{
    auto* area = qobject_cast<QAbstractScrollArea*>(m_target.data());
    if (!area) {
        return;
    }
    const QWidget* client = area->viewport();
    const auto step = [](QScrollBar* bar, bool back) {
        bar->triggerAction(back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
    };
    // Each axis takes at most one step per tick, so a point near the top-left corner steps both
    // bars back.
    if (LastPoint.y() < ScrollMargin) {
        step(area->verticalScrollBar(), true);
    } else if (LastPoint.y() > client->height() - ScrollMargin) {
        step(area->verticalScrollBar(), false);
    }
    if (LastPoint.x() < ScrollMargin) {
        step(area->horizontalScrollBar(), true);
    } else if (LastPoint.x() > client->width() - ScrollMargin) {
        step(area->horizontalScrollBar(), false);
    }
}

void TDropTarget::DragLeave()
{
    ResetDropData();
    ScrollTimer->stop();
    m_dataObject = nullptr;
    RaiseLeave();
}

void TDropTarget::Drop(QWidget* watched, QDropEvent* event)
{
    // A drag whose formats were refused on entry is turned down here as well.
    if (!m_dataObject) {
        Answer(event, kDropEffectNone);
        return;
    }
    ScrollTimer->stop();
    // Qt hands the drop its own data object; it is the one of this drag.
    m_dataObject = event->mimeData();
    const QPoint point = ClientPoint(watched, event->position());
    const TShiftState shift = ShiftStateOf(event);
    std::uint32_t effect = ChooseDropEffect(shift, point, EffectsOf(event->possibleActions()));
    // When the data was read on entry it is used as it is. Otherwise it is read now, and an empty
    // result refuses the drop without raising OnDrop.
    if (GetDataOnEnter || ReadDropData()) {
        RaiseDrop(shift, point, effect);
    } else {
        effect = kDropEffectNone;
    }
    ResetDropData();
    m_dataObject = nullptr;
    Answer(event, effect & kChoosable);
}

TDropFileTarget::TDropFileTarget(QObject* owner) : TDropTarget(owner) {}

QStringList TDropFileTarget::LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls()) {
        return files;
    }
    const QString thisHost = QSysInfo::machineHostName();
    for (const QUrl& url : data->urls()) {
        // A file URL may name its host; a file on another machine is not a path here.
        const QString host = url.host();
        const bool here =
            host.isEmpty() || host == QLatin1String("localhost") || host.compare(thisHost, Qt::CaseInsensitive) == 0;
        const QString path = url.path(); // percent-decoded
        if (url.isLocalFile() && here && path.startsWith(u'/')) {
            files << path;
        }
    }
    return files;
}

bool TDropFileTarget::ReadDropData()
{
    ResetDropData();
    // DroppedFiles holds only local paths, so an empty list means nothing usable was dropped.
    DroppedFiles = LocalFiles(DataObject());
    return !DroppedFiles.isEmpty();
}

void TDropFileTarget::ResetDropData()
{
    DroppedFiles.clear();
}

bool TDropFileTarget::AcceptsFormats()
{
    // Computes the same list as ReadDropData but does not keep it, so entering stores nothing
    // unless GetDataOnEnter is set.
    return !LocalFiles(DataObject()).isEmpty();
}

} // namespace kvf::components
