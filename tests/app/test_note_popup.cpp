/*
 * Checks how NotePopup::Show stacks popups on the primary screen: each new one sits kHeight plus 2
 * pixels above the last, never over one still open, back at the base spot once all have closed,
 * and not shown at all (null) when the work area has no room. TearDown closes leftover popups so
 * one test's popups do not shift the next test's.
 */
#include "app/NotePopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <vector>

namespace {

using kvf::app::NotePopup;

class NotePopupTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<NotePopup*>(widget)) {
                widget->close();
            }
        }
        // Processes pending deferred deletes, so any popup queued for deletion by its close is
        // gone before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(NotePopupTest, NewPopupNeverCoversOneStillOpen)
{
    NotePopup* lower = NotePopup::Show(QStringLiteral("09/03/2015"), QStringLiteral("first"));
    NotePopup* upper = NotePopup::Show(QStringLiteral("09/03/2015"), QStringLiteral("second"));
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(upper->y(), lower->y() - NotePopup::kHeight - 2);

    const QPoint base = lower->pos();
    lower->close(); // a click on the lower one
    NotePopup* third = NotePopup::Show(QStringLiteral("09/03/2015"), QStringLiteral("third"));
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->geometry().intersects(upper->geometry()));
    EXPECT_LT(third->y(), upper->y());

    // Once all have closed, the next starts at the base position again.
    upper->close();
    third->close();
    NotePopup* again = NotePopup::Show(QStringLiteral("09/03/2015"), QStringLiteral("again"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->pos(), base);
}

TEST_F(NotePopupTest, StackStaysInsideTheWorkArea)
{
    // The number of kHeight-plus-2-pixel slots that fit; asking for three more than that must
    // leave some popups unshown.
    const int room = WorkArea().height() / (NotePopup::kHeight + 2);
    std::vector<NotePopup*> shown;
    for (int i = 0; i < room + 3; ++i) {
        if (NotePopup* popup = NotePopup::Show(QStringLiteral("t"), QStringLiteral("n%1").arg(i))) {
            shown.push_back(popup);
        }
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(static_cast<int>(shown.size()), room + 3) << "popups without room are not shown";
    for (const NotePopup* popup : shown) {
        EXPECT_TRUE(WorkArea().contains(popup->geometry())) << popup->y();
    }
}

} // namespace
