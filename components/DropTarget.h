#pragma once
// A drop target for files: makes a widget accept files dragged onto it from the file manager or any
// other program (Qt drag and drop, text/uri-list with local file URLs). TDropTarget holds the protocol,
// the drop-effect rules and the auto-scrolling; TDropFileTarget reads the dragged file names.

#include <QFlags>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QTimer;

namespace kvf::components {

// Drop effects as the drag-and-drop protocol numbers them; copy, move and link match Qt's actions.
inline constexpr std::uint32_t kDropEffectNone = 0;
inline constexpr std::uint32_t kDropEffectCopy = 1;
inline constexpr std::uint32_t kDropEffectMove = 2;
inline constexpr std::uint32_t kDropEffectLink = 4;
inline constexpr std::uint32_t kDropEffectScroll = 0x80000000u; // the target scrolls while the drag waits

enum TDragType { dtCopy = 0x1, dtMove = 0x2, dtLink = 0x4 };
Q_DECLARE_FLAGS(TDragTypes, TDragType)

// Keys and mouse buttons held during a drag.
enum TShiftStateFlag { ssShift = 0x1, ssAlt = 0x2, ssCtrl = 0x4, ssLeft = 0x8, ssRight = 0x10, ssMiddle = 0x20 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)

class TDropTarget : public QObject
{
    Q_OBJECT
public:
    // Point: client coordinates of Target. Effect goes in and out: a handler may change it.
    using TDropTargetEvent =
        std::function<void(TDropTarget& Sender, TShiftState ShiftState, QPoint Point, std::uint32_t& Effect)>;
    using TNotifyEvent = std::function<void(TDropTarget& Sender)>;

    // Owned by owner and freed with it; revokes its registration when it goes.
    explicit TDropTarget(QObject* owner);
    ~TDropTarget() override;
    TDropTarget(const TDropTarget&) = delete;
    TDropTarget& operator=(const TDropTarget&) = delete;

    // Effects this target takes; empty refuses every drag.
    TDragTypes Dragtypes;
    // Read the dragged data when the drag enters already, not only at the drop.
    bool GetDataOnEnter = false;
    TDropTargetEvent OnEnter;
    TDropTargetEvent OnDragOver;
    TDropTargetEvent OnDrop;
    TDropTargetEvent OnGetDropEffect; // when set, it decides the effect (of those Dragtypes allow)
    TNotifyEvent OnLeave;

    // The toolkit draws its own drag feedback, so this is kept for the component's users only.
    bool ShowImage() const { return m_showImage; }
    void SetShowImage(bool value) { m_showImage = value; }

    // Makes control the drop target (revoking the previous one). Throws std::runtime_error
    // "Failed to Register <name>" when control already has another drop target.
    void RegisterTarget(QWidget* control);
    // Throws std::runtime_error "Failed to Unregister <name>" when the registration is no longer ours.
    void RevokeTarget();
    QWidget* Target() const { return m_target; }

    // Of allowed, the effects Dragtypes permit; then OnGetDropEffect's choice or the key rules; plus the
    // scroll bit when point lies in the auto-scroll zone along an edge with a scroll bar.
    virtual std::uint32_t ChooseDropEffect(TShiftState ShiftState, QPoint Point, std::uint32_t allowed);

    // The drag's data while a drag this target accepted is in progress, else null.
    const QMimeData* DataObject() const { return m_dataObject; }

protected:
    virtual void RaiseEnter(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect);
    virtual void RaiseDragOver(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect);
    virtual void RaiseDrop(TShiftState ShiftState, QPoint Point, std::uint32_t& Effect);
    virtual void RaiseLeave();
    // True when the data held something this target takes.
    virtual bool ReadDropData() = 0;
    virtual void ResetDropData() = 0;
    virtual bool AcceptsFormats() = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DragEnter(QWidget* watched, QDragEnterEvent* event);
    void DragOver(QWidget* watched, QDragMoveEvent* event);
    void DragLeave();
    void Drop(QWidget* watched, QDropEvent* event);
    void ScrollTimerTick();
    void Unhook();
    // The area the client coordinates refer to: a scroll area's viewport, else the target itself.
    QWidget* ClientArea() const;
    QPoint ClientPoint(QWidget* watched, QPointF position) const;

    QPointer<const QMimeData> m_dataObject;
    QPointer<QWidget> m_target;
    bool m_targetAcceptedDrops = false;
    bool m_showImage = true;
    QPoint LastPoint;
    int ScrollMargin = 0;
    Qt::Orientations ScrollBars;
    QTimer* ScrollTimer = nullptr;
};

class TDropFileTarget : public TDropTarget
{
    Q_OBJECT
public:
    explicit TDropFileTarget(QObject* owner);

    // The full path of each dropped file, in the order of the drag data; filled while OnDrop runs
    // (and from the drag's entry on with GetDataOnEnter), empty otherwise.
    QStringList DroppedFiles;

    // The local files a drag carries: file URLs of this machine from text/uri-list, decoded to paths.
    static QStringList LocalFiles(const QMimeData* data);

protected:
    bool ReadDropData() override;
    void ResetDropData() override;
    bool AcceptsFormats() override;
};

} // namespace kvf::components

Q_DECLARE_OPERATORS_FOR_FLAGS(kvf::components::TDragTypes)
Q_DECLARE_OPERATORS_FOR_FLAGS(kvf::components::TShiftState)
