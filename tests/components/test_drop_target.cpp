/*
 * Drives TDropFileTarget through synthetic Qt drag events on a real, shown window. It checks which
 * handlers the target raises, with what effect, keys, point and file list, and what the drag
 * source is told back. The Drag helper plays the window system's part: it picks the drop site
 * under the pointer, sends enter, move, drop and leave events through QApplication, and keeps the
 * acceptance and action of the last event it sent. DropTargetTest builds a window holding one tree
 * list, registers the target on it and appends every handler call to m_raised, which the tests
 * read in order.
 */
#include "components/DropTarget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kvf::components;

// Builds the URL list that a file drag carries: one file URL per path, in the given order.
std::unique_ptr<QMimeData> FileDrag(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
}

// A drag with text and no URLs, which a file drop target has to refuse.
std::unique_ptr<QMimeData> TextDrag(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// One drag over a window, delivered as Qt's window delivers it: to the widget under the pointer that
// accepts drops, with an enter before the first move over a new widget and a leave when it changes.
// QApplication then routes each event on as it does for a real drag.
class Drag
{
public:
    // The helper keeps only pointers, so the window and the data must outlive it.
    Drag(QWidget* window, const QMimeData* data, Qt::DropActions allowed)
        : m_window(window), m_data(data), m_allowed(allowed)
    {
    }
    // Leaving on destruction closes the drag even when a test never calls Leave, before the next
    // case starts a new one.
    ~Drag() { Leave(); }
    Drag(const Drag&) = delete;
    Drag& operator=(const Drag&) = delete;

    // point: in the coordinates of `over`.
    void MoveTo(QWidget* over, QPoint point, Qt::KeyboardModifiers keys = {})
    {
        // Points are mapped through the window, so a point given over the viewport lands on the
        // same spot whichever ancestor turns out to be the site.
        const QPoint inWindow = over->mapTo(m_window, point);
        QWidget* site = SiteAt(inWindow);
        // A change of site sends leave to the old site before enter to the new one. With the same
        // site, only a move follows.
        if (site != m_site) {
            Leave();
            m_site = site;
            if (site) {
                QDragEnterEvent enter(site->mapFrom(m_window, inWindow), m_allowed, m_data, Qt::LeftButton, keys);
                QApplication::sendEvent(site, &enter);
                // accepted and action always reflect the last event sent, so the move that follows
                // overrides what the enter said.
                Record(enter);
            }
        }
        if (site) {
            QDragMoveEvent move(site->mapFrom(m_window, inWindow), m_allowed, m_data, Qt::LeftButton, keys);
            QApplication::sendEvent(site, &move);
            Record(move);
        }
    }

    // Returns whether the drop was taken.
    bool DropAt(QWidget* over, QPoint point, Qt::KeyboardModifiers keys = {})
    {
        MoveTo(over, point, keys);
        // A drop is sent only when the last move was accepted. Otherwise the site gets a leave and
        // the drop counts as refused.
        if (!m_site || !accepted) {
            Leave();
            return false;
        }
        const QPoint inWindow = over->mapTo(m_window, point);
        // The drop carries no buttons, since the mouse has been released by then.
        QDropEvent drop(QPointF(m_site->mapFrom(m_window, inWindow)), m_allowed, m_data, Qt::NoButton, keys);
        QApplication::sendEvent(m_site, &drop);
        Record(drop);
        // No leave follows a drop, so the site is cleared without sending one and the destructor's
        // Leave then does nothing.
        m_site = nullptr;
        // The result is the drop event's own acceptance, so a site can still refuse at drop time
        // after accepting every move.
        return accepted;
    }

    // Does nothing without a current site, so a second call, or the destructor after a drop, sends
    // no extra leave.
    void Leave()
    {
        if (m_site) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(m_site, &leave);
            m_site = nullptr;
        }
    }

    // Hold the acceptance and action of the last event sent. Only the next event changes them;
    // Leave does not reset them.
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;

private:
    // Starts at the deepest child under the point, or at the window over empty space. It climbs
    // through parents until one accepts drops, and stops at the window. nullptr means no widget
    // there takes drops.
    QWidget* SiteAt(QPoint inWindow) const
    {
        QWidget* widget = m_window->childAt(inWindow);
        if (!widget) {
            widget = m_window;
        }
        while (widget && !widget->acceptDrops()) {
            widget = widget->isWindow() ? nullptr : widget->parentWidget();
        }
        return widget;
    }

    void Record(const QDropEvent& event)
    {
        accepted = event.isAccepted();
        action = event.dropAction();
    }

    QWidget* m_window;
    const QMimeData* m_data;
    Qt::DropActions m_allowed;
    QWidget* m_site = nullptr;
};

// One handler call as the target raised it, with a copy of DroppedFiles taken at that moment.
struct Raised
{
    std::string event;
    TShiftState shift;
    QPoint point;
    std::uint32_t effect = 0;
    QStringList files;
};

// A shown window with a list of rows and a file drop target registered on the list.
class DropTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_list = new QTreeWidget(m_window.get());
        // The object name matters: a failed registration reports the control by this name.
        m_list->setObjectName(QStringLiteral("ListView2"));
        m_list->setHeaderLabels({QStringLiteral("Files")});
        layout->addWidget(m_list);
        m_window->resize(300, 200);
        m_window->show();
        // The window must be exposed before any drag, because the tests map points and read the
        // viewport's size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));

        // The window owns the target as its Qt parent, so the target dies in TearDown unless a
        // test deletes it first.
        m_target = new TDropFileTarget(m_window.get());
        m_target->Dragtypes = dtCopy;
        const auto record = [this](const char* name) {
            return [this, name](TDropTarget& sender, TShiftState shift, QPoint point, std::uint32_t& effect) {
                EXPECT_EQ(&sender, m_target);
                // DroppedFiles is copied at call time, because the target empties it after a drop.
                m_raised.push_back({name, shift, point, effect, m_target->DroppedFiles});
            };
        };
        m_target->OnEnter = record("enter");
        m_target->OnDragOver = record("over");
        m_target->OnDrop = record("drop");
        // OnLeave receives only the sender, so its record has an empty shift state, point, effect
        // and file list.
        m_target->OnLeave = [this](TDropTarget&) { m_raised.push_back({"leave", {}, {}, 0, {}}); };
        m_target->RegisterTarget(m_list);
    }

    // Resetting the window destroys the list and the target with it before the next test's SetUp
    // runs.
    void TearDown() override { m_window.reset(); }

    std::vector<std::string> EventNames() const
    {
        std::vector<std::string> names;
        for (const Raised& r : m_raised) {
            names.push_back(r.event);
        }
        return names;
    }

    // Drags aim at the viewport, the widget that shows the rows, so the points given match the
    // ones the handlers receive.
    QWidget* Rows() const { return m_list->viewport(); }
    QPoint Middle() const { return Rows()->rect().center(); }

    std::unique_ptr<QWidget> m_window;
    QTreeWidget* m_list = nullptr;
    TDropFileTarget* m_target = nullptr;
    std::vector<Raised> m_raised;
};

TEST_F(DropTargetTest, ChoosesTheEffectFromDragTypesKeysAndTheSourcesChoices)
{
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const auto shift = Qt::ShiftModifier;
    const auto ctrl = Qt::ControlModifier;
    // For example, in the dtCopy | dtMove row, shift and ctrl ask for link, which Dragtypes lacks,
    // so copy is taken because the source allows it.
    const struct
    {
        TDragTypes types;
        Qt::DropActions allowed;
        Qt::KeyboardModifiers keys;
        std::uint32_t effect;
    } cases[] = {
        // The program's own setting: copy whatever keys are held, nothing when the source only moves.
        {dtCopy, all, {}, kDropEffectCopy},
        {dtCopy, Qt::CopyAction, shift, kDropEffectCopy},
        {dtCopy, all, shift | ctrl, kDropEffectCopy},
        {dtCopy, Qt::MoveAction, {}, kDropEffectNone},
        {dtCopy, Qt::MoveAction, shift, kDropEffectNone},
        // All three taken: shift+ctrl link, shift move, otherwise copy; then what the source allows.
        {dtCopy | dtMove | dtLink, all, shift | ctrl, kDropEffectLink},
        {dtCopy | dtMove | dtLink, all, shift, kDropEffectMove},
        {dtCopy | dtMove | dtLink, all, {}, kDropEffectCopy},
        {dtCopy | dtMove | dtLink, all, ctrl, kDropEffectCopy},
        {dtCopy | dtMove | dtLink, Qt::MoveAction | Qt::LinkAction, {}, kDropEffectMove},
        {dtCopy | dtMove | dtLink, Qt::LinkAction, shift, kDropEffectLink},
        {dtCopy | dtMove, Qt::CopyAction | Qt::LinkAction, shift | ctrl, kDropEffectCopy},
        {{}, all, {}, kDropEffectNone},
    };
    const auto data = FileDrag({QStringLiteral("/tmp/a")});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "types " << c.types.toInt() << " allowed " << c.allowed.toInt() << " keys "
                                        << c.keys.toInt());
        m_raised.clear();
        m_target->Dragtypes = c.types;
        // Each case starts a fresh drag, so that the enter is computed again under the new
        // Dragtypes.
        Drag drag(m_window.get(), data.get(), c.allowed);
        drag.MoveTo(Rows(), Middle(), c.keys);
        ASSERT_EQ(EventNames(), (std::vector<std::string>{"enter", "over"}));
        // Enter and move must agree, since both derive the effect from the same types, keys and
        // allowed actions.
        EXPECT_EQ(m_raised[0].effect, c.effect);
        EXPECT_EQ(m_raised[1].effect, c.effect);
        EXPECT_EQ(m_raised[1].shift.testFlag(ssShift), c.keys.testFlag(Qt::ShiftModifier));
        EXPECT_EQ(m_raised[1].shift.testFlag(ssCtrl), c.keys.testFlag(Qt::ControlModifier));
        // The left button always appears in the shift state, because the helper sends LeftButton
        // with every event.
        EXPECT_TRUE(m_raised[1].shift.testFlag(ssLeft));
        EXPECT_EQ(m_raised[1].point, Middle());
        EXPECT_EQ(drag.accepted, c.effect != kDropEffectNone);
        // The kDropEffect values are cast straight to Qt::DropAction here, so copy, move and link
        // must keep Qt's bit values.
        EXPECT_EQ(drag.action, c.effect == kDropEffectNone ? Qt::IgnoreAction : Qt::DropAction(c.effect));

        const bool dropped = drag.DropAt(Rows(), Middle(), c.keys);
        EXPECT_EQ(dropped, c.effect != kDropEffectNone);
        // A refused drag ends with a leave, and an accepted one ends with a drop and no leave.
        EXPECT_EQ(EventNames().back(), dropped ? "drop" : "leave");
    }
}

TEST_F(DropTargetTest, OnGetDropEffectDecidesAmongTheEffectsDragTypesAllow)
{
    m_target->Dragtypes = dtCopy | dtMove;
    std::vector<std::uint32_t> offered;
    std::uint32_t answer = kDropEffectMove;
    // The handler receives the effects left after masking by Dragtypes. Its answer replaces the
    // chosen effect in what the other handlers and the source see.
    m_target->OnGetDropEffect = [&](TDropTarget&, TShiftState, QPoint, std::uint32_t& effect) {
        offered.push_back(effect);
        effect = answer;
    };
    const auto data = FileDrag({QStringLiteral("/tmp/a")});
    {
        Drag drag(m_window.get(), data.get(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
        drag.MoveTo(Rows(), Middle());
        EXPECT_EQ(m_raised.back().effect, kDropEffectMove);
        EXPECT_EQ(drag.action, Qt::MoveAction);
        EXPECT_TRUE(drag.DropAt(Rows(), Middle()));
        EXPECT_EQ(m_raised.back().event, "drop");
        EXPECT_EQ(m_raised.back().effect, kDropEffectMove);
    }
    ASSERT_FALSE(offered.empty());
    for (std::uint32_t effect : offered) {
        EXPECT_EQ(effect, kDropEffectCopy | kDropEffectMove); // link masked out by Dragtypes
    }

    answer = kDropEffectNone; // the handler may refuse what the keys would have chosen
    m_raised.clear();
    Drag refused(m_window.get(), data.get(), Qt::CopyAction);
    // With None answered the move is not accepted, so the helper sends no drop and the drag ends
    // with a leave.
    EXPECT_FALSE(refused.DropAt(Rows(), Middle()));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"enter", "over", "leave"}));
}

TEST_F(DropTargetTest, ScrollsOneLineEachTenthOfASecondNearTheEdgeOfAScrollingList)
{
    for (int i = 0; i < 60; ++i) {
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("row %1").arg(i)}));
    }
    QScrollBar* bar = m_list->verticalScrollBar();
    // The scroll bar only appears after layout, so the test waits for it instead of assuming it is
    // there.
    QTRY_VERIFY(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);
    const auto* timer = m_target->findChild<QTimer*>(QStringLiteral("ScrollTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);

    // The scroll zone is one font line tall at each edge. Half a line from the bottom is inside
    // it, and a line plus three pixels is outside.
    const int margin = m_list->fontMetrics().height();
    const auto data = FileDrag({QStringLiteral("/tmp/a")});
    Drag drag(m_window.get(), data.get(), Qt::CopyAction);
    drag.MoveTo(Rows(), QPoint(40, Rows()->height() - margin / 2));
    // Near the edge the handlers' effect gains kDropEffectScroll, while the source is still told
    // plain copy.
    EXPECT_EQ(m_raised.back().effect, kDropEffectCopy | kDropEffectScroll);
    EXPECT_EQ(drag.action, Qt::CopyAction);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(bar->value(), 0); // the first line comes with the first tick
    // At one line per 100 ms, three lines take about 0.3 s; the 5 s ceiling only allows for slow
    // machines.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 3, 5000);
    const int stepped = bar->value();
    // The end has not been reached, so this tick count reflects steady scrolling rather than a
    // jump to the bottom.
    EXPECT_LT(stepped, bar->maximum());

    // Out of the zone the scrolling stops at once.
    drag.MoveTo(Rows(), QPoint(40, Rows()->height() - margin - 3));
    EXPECT_EQ(m_raised.back().effect, kDropEffectCopy);
    EXPECT_FALSE(timer->isActive());
    QCoreApplication::processEvents(); // with the timer stopped, nothing pending may scroll
    EXPECT_EQ(bar->value(), stepped);

    // Near the top edge it scrolls back up.
    drag.MoveTo(Rows(), QPoint(40, margin / 2));
    EXPECT_EQ(m_raised.back().effect, kDropEffectCopy | kDropEffectScroll);
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() < stepped, 5000);
    // Leaving the target stops the timer too.
    drag.Leave();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(DropTargetTest, NoScrollBitWithoutAScrollBar)
{
    m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("one")}));
    QApplication::processEvents();
    // One row never needs a scroll bar, so the edge zone gives neither the scroll bit nor a
    // running timer.
    ASSERT_FALSE(m_list->verticalScrollBar()->isVisible());
    const auto data = FileDrag({QStringLiteral("/tmp/a")});
    Drag drag(m_window.get(), data.get(), Qt::CopyAction);
    drag.MoveTo(Rows(), QPoint(40, Rows()->height() - 2));
    EXPECT_EQ(m_raised.back().effect, kDropEffectCopy);
    EXPECT_FALSE(m_target->findChild<QTimer*>(QStringLiteral("ScrollTimer"))->isActive());
}

TEST_F(DropTargetTest, ReadsTheNamesOnEnterOnlyWhenAsked)
{
    const QStringList files{QStringLiteral("/tmp/one"), QStringLiteral("/tmp/two")};
    const auto data = FileDrag(files);
    for (bool onEnter : {false, true}) {
        SCOPED_TRACE(onEnter);
        m_raised.clear();
        m_target->GetDataOnEnter = onEnter;
        Drag drag(m_window.get(), data.get(), Qt::CopyAction);
        drag.MoveTo(Rows(), Middle());
        drag.MoveTo(Rows(), Middle() + QPoint(5, 5));
        // Only the first move over the list raises enter; every later move raises over.
        ASSERT_EQ(EventNames(), (std::vector<std::string>{"enter", "over", "over"}));
        for (const Raised& r : m_raised) {
            // Without GetDataOnEnter the names are not read until the drop, so the enter and over
            // records carry an empty list.
            EXPECT_EQ(r.files, onEnter ? files : QStringList());
        }
        EXPECT_TRUE(drag.DropAt(Rows(), Middle()));
        EXPECT_EQ(m_raised.back().files, files);
        // The target clears DroppedFiles once the drop handler returns, so the names have to be
        // taken inside OnDrop.
        EXPECT_TRUE(m_target->DroppedFiles.isEmpty());
    }
}

TEST_F(DropTargetTest, DropsTheLocalFilesOnceInTheirOrder)
{
    const QStringList files{QStringLiteral("/tmp/zeta file.txt"), QStringLiteral("/home/u/Ärger/b%20c"),
                            QStringLiteral("/tmp/alpha")};
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    urls << QUrl::fromLocalFile(files[0]) << QUrl(QStringLiteral("https://example.org/page"))
         << QUrl::fromLocalFile(files[1]) << QUrl(QStringLiteral("file://elsewhere.example/tmp/remote"))
         << QUrl(QStringLiteral("file://localhost/tmp/alpha"));
    data->setUrls(urls);

    Drag drag(m_window.get(), data.get(), Qt::CopyAction | Qt::MoveAction);
    drag.MoveTo(Rows(), QPoint(10, 10));
    // The drop point is reported in the viewport's coordinates, the same ones given to the helper.
    EXPECT_TRUE(drag.DropAt(Rows(), QPoint(12, 11)));
    // With copy and move both allowed and no keys held, copy is chosen.
    EXPECT_EQ(drag.action, Qt::CopyAction);
    ASSERT_EQ(EventNames(), (std::vector<std::string>{"enter", "over", "over", "drop"}));
    EXPECT_EQ(m_raised.back().files, files);
    EXPECT_EQ(m_raised.back().point, QPoint(12, 11));
    EXPECT_EQ(m_raised.back().effect, kDropEffectCopy);
    EXPECT_TRUE(m_target->DroppedFiles.isEmpty());
    // DataObject returns nullptr once the drop is done.
    EXPECT_EQ(m_target->DataObject(), nullptr);
}

TEST_F(DropTargetTest, RefusesADragWithoutLocalFilesForItsWholeLength)
{
    const auto text = TextDrag(QStringLiteral("some text"));
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("https://example.org/"))});
    for (const QMimeData* data : {text.get(), web.get()}) {
        m_raised.clear();
        {
            Drag drag(m_window.get(), data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
            drag.MoveTo(Rows(), Middle());
            EXPECT_FALSE(drag.accepted);
            drag.MoveTo(Rows(), Middle() + QPoint(3, 3), Qt::ShiftModifier);
            EXPECT_FALSE(drag.accepted);
            EXPECT_EQ(drag.action, Qt::IgnoreAction);
            drag.Leave();
            // A drag without local files raises no enter or over, yet the leave is still raised.
            EXPECT_EQ(EventNames(), (std::vector<std::string>{"leave"}));
        }
        // A drop the source sends anyway is refused too, and raises nothing.
        m_raised.clear();
        Drag drag(m_window.get(), data, Qt::CopyAction);
        drag.MoveTo(Rows(), Middle());
        // The drop goes straight to the viewport, bypassing the helper, as a source that ignored
        // the refusal would send it.
        QDropEvent drop(QPointF(Middle()), Qt::CopyAction, data, Qt::NoButton, {});
        QApplication::sendEvent(Rows(), &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
        EXPECT_TRUE(m_raised.empty());
    }
}

TEST_F(DropTargetTest, RegistrationMovesBetweenControlsAndIsRefusedTwice)
{
    auto* other = new QTreeWidget(m_window.get());
    other->setObjectName(QStringLiteral("ListView1"));
    m_window->layout()->addWidget(other);
    QApplication::processEvents();
    const auto data = FileDrag({QStringLiteral("/tmp/a")});
    const auto accepts = [&](QWidget* list) {
        Drag drag(m_window.get(), data.get(), Qt::CopyAction);
        drag.MoveTo(list, list->rect().center());
        const bool accepted = drag.accepted;
        drag.Leave();
        return accepted;
    };
    EXPECT_TRUE(accepts(m_list));
    EXPECT_FALSE(accepts(other));

    m_target->RegisterTarget(m_list); // the same control again: nothing changes
    EXPECT_EQ(m_target->Target(), m_list);
    EXPECT_TRUE(accepts(m_list));

    m_target->RegisterTarget(other);
    // Moving the registration clears acceptDrops on the old control.
    EXPECT_EQ(m_target->Target(), other);
    EXPECT_FALSE(m_list->acceptDrops());
    EXPECT_FALSE(accepts(m_list));
    EXPECT_TRUE(accepts(other));

    auto second = std::make_unique<TDropFileTarget>(nullptr);
    try {
        // A control takes one drop target at a time, and the error names the control by its
        // objectName.
        second->RegisterTarget(other);
        FAIL() << "a second drop target on one control was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to Register ListView1");
    }
    // The failed target still reports the control it tried. RevokeTarget on it throws because it
    // never registered.
    EXPECT_EQ(second->Target(), other);
    EXPECT_THROW(second->RevokeTarget(), std::runtime_error);
    second.reset(); // not registered: its destruction leaves the first registration alone
    EXPECT_TRUE(accepts(other));

    m_target->RevokeTarget();
    EXPECT_EQ(m_target->Target(), nullptr);
    EXPECT_FALSE(accepts(other));
    m_target->RevokeTarget(); // nothing registered: nothing happens

    m_target->RegisterTarget(other);
    delete m_target; // destruction revokes
    m_target = nullptr;
    EXPECT_FALSE(other->acceptDrops());
    EXPECT_FALSE(accepts(other));
}

} // namespace
