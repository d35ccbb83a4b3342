/*
 * Tests the key and text prompt: MulDiv rounding, LayoutFor's conversion of base units to pixels,
 * dialog geometry that follows the font, the 255-character limit on plain text against unlimited
 * masked and new-password fields, the Generate button, and which ways of closing let
 * DialogPrompter return the typed text. Modal prompts are driven by WhenPromptShows, a zero-delay
 * timer that runs inside the dialog's own event loop. Find fetches the four named children that
 * the checks use.
 */
#include "app/PromptDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

using kvf::app::DialogPrompter;
using kvf::app::LayoutFor;
using kvf::app::MulDiv;
using kvf::app::PromptDialog;
using kvf::app::PromptLayout;

// Rounds a*b/c to the nearest integer, with halves going away from zero: 50*7/4 = 87.5 gives 88,
// -87.5 gives -88, and 14*13/8 = 22.75 gives 23.
TEST(MulDivTest, RoundsToNearest)
{
    EXPECT_EQ(MulDiv(180, 7, 4), 315);
    EXPECT_EQ(MulDiv(8, 13, 8), 13);
    EXPECT_EQ(MulDiv(14, 13, 8), 23); // 22.75
    EXPECT_EQ(MulDiv(8, 7, 4), 14);
    EXPECT_EQ(MulDiv(50, 7, 4), 88); // 87.5 rounds away from zero
    EXPECT_EQ(MulDiv(-50, 7, 4), -88);
    EXPECT_EQ(MulDiv(164, 6, 4), 246);
}

struct Parts
{
    QLabel* label;
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
};

// Any child that is missing by name comes back as nullptr.
Parts Find(const QWidget& dialog)
{
    return {dialog.findChild<QLabel*>(QStringLiteral("PromptLabel")),
            dialog.findChild<QLineEdit*>(QStringLiteral("PromptEdit")),
            dialog.findChild<QPushButton*>(QStringLiteral("OkButton")),
            dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"))};
}

// The positions for given base units, worked out by hand (halves round up): the arithmetic is not
// repeated here, so a wrong factor in the dialog shows.
TEST(PromptLayoutFor, GivesTheDialogUnitsInPixels)
{
    // Each expected value is a count of base units, scaled and rounded: with x = 7 and y = 13,
    // clientWidth 180*7/4 = 315, left 8*7/4 = 14, labelTop 8*13/8 = 13, textWidth 164*7/4 = 287,
    // buttonWidth 50*7/4 = 87.5 to 88, buttonHeight 14*13/8 = 22.75 to 23, okLeft 38*7/4 = 66.5 to
    // 67, cancelLeft 92*7/4 = 161.
    const struct
    {
        int x, y;
        PromptLayout expected;
    } cases[] = {
        {7, 13, {315, 14, 13, 287, 88, 23, 67, 161}}, // 87.5, 22.75 and 66.5 round
        {6, 16, {270, 12, 16, 246, 75, 28, 57, 138}},
        {9, 19, {405, 18, 19, 369, 113, 33, 86, 207}}, // 112.5, 33.25 and 85.5 round
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        const PromptLayout got = LayoutFor(c.x, c.y);
        // Both layouts are flattened in the same order so that a failure names its index: 0 is
        // clientWidth and 7 is cancelLeft.
        const int gotValues[] = {got.clientWidth, got.left,         got.labelTop, got.textWidth,
                                 got.buttonWidth, got.buttonHeight, got.okLeft,   got.cancelLeft};
        const int expectedValues[] = {c.expected.clientWidth, c.expected.left,        c.expected.labelTop,
                                      c.expected.textWidth,   c.expected.buttonWidth, c.expected.buttonHeight,
                                      c.expected.okLeft,      c.expected.cancelLeft};
        for (std::size_t i = 0; i < std::size(gotValues); ++i) {
            EXPECT_EQ(gotValues[i], expectedValues[i]) << "value " << i;
        }
    }
}

struct LayoutCase
{
    const char* name;
    QString prompt;
    bool masked;
    // Whether the prompt is expected to need more than one line at the text width.
    bool wraps;
};

// Gives gtest the case name to print in place of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PromptLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(PromptLayoutTest, FollowsTheFont)
{
    const LayoutCase& c = GetParam();
    PromptDialog dialog(QStringLiteral("Caption"), c.prompt, QStringLiteral("initial"), c.masked);
    const auto [label, edit, ok, cancel] = Find(dialog);
    ASSERT_TRUE(label && edit && ok && cancel);

    const QFontMetrics metrics(dialog.font());
    // Base units come from the dialog's own font: the advance of the 52 letters divided by 52
    // (truncated), and the line height.
    const int x =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int y = metrics.height();
    ASSERT_EQ(dialog.BaseX(), x);
    ASSERT_EQ(dialog.BaseY(), y);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Caption"));
    const PromptLayout layout = LayoutFor(x, y); // its numbers are checked by PromptLayoutFor below
    EXPECT_EQ(dialog.width(), layout.clientWidth);
    EXPECT_EQ(label->pos(), QPoint(layout.left, layout.labelTop));
    EXPECT_LE(label->width(), layout.textWidth);
    // A long prompt fills the full text width over at least two lines; a short one stays below two
    // line spacings.
    if (c.wraps) {
        EXPECT_EQ(label->width(), layout.textWidth);
        EXPECT_GE(label->height(), 2 * metrics.lineSpacing()) << "a long prompt takes several lines";
    } else {
        EXPECT_LT(label->height(), 2 * metrics.lineSpacing());
    }
    EXPECT_EQ(edit->x(), label->x());
    // Everything below the label is placed from the label's actual height, so a wrapped prompt
    // pushes the edit, the buttons and the dialog's bottom down.
    EXPECT_EQ(edit->y(), label->y() + label->height() + 5);
    EXPECT_EQ(edit->width(), layout.textWidth);
    // Plain text is capped at 255 characters; masked text has no practical cap (int max).
    EXPECT_EQ(edit->maxLength(), c.masked ? std::numeric_limits<int>::max() : 255);
    for (QPushButton* button : {ok, cancel}) {
        EXPECT_EQ(button->y(), edit->y() + edit->height() + 15);
        EXPECT_EQ(button->size(), QSize(layout.buttonWidth, layout.buttonHeight));
    }
    EXPECT_EQ(ok->x(), layout.okLeft);
    EXPECT_EQ(cancel->x(), layout.cancelLeft);
    EXPECT_EQ(dialog.height(), cancel->y() + cancel->height() + 13);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "fixed size";
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    EXPECT_EQ(edit->text(), QStringLiteral("initial"));
    // The starting text is fully selected, so the first keystroke replaces it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("initial"));
    EXPECT_EQ(edit->echoMode(), c.masked ? QLineEdit::Password : QLineEdit::Normal);
    if (c.masked) {
        // The asterisk is checked through the edit's style hint, which decides the masking
        // character shown.
        EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
    }
}

INSTANTIATE_TEST_SUITE_P(Prompts, PromptLayoutTest,
                         ::testing::Values(LayoutCase{"short_plain", QStringLiteral("Enter KEY"), false, false},
                                           LayoutCase{"short_masked", QStringLiteral("Enter KEY"), true, false},
                                           LayoutCase{
                                               "long_wraps",
                                               QStringLiteral("Enter the Date with the Following Format (dd/mm/yyyy) "
                                                              "and then press the OK button to store the note"),
                                               false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromptDialogTest, HoldsAtMost255CharactersTypedOrPasted)
{
    PromptDialog dialog(QStringLiteral("c"), QStringLiteral("p"), QString(), false);
    QLineEdit* edit = Find(dialog).edit;
    // Typing and inserting both stop at 255 of the 300 characters.
    QTest::keyClicks(edit, QString(300, u'a'));
    EXPECT_EQ(edit->text().size(), 255);

    edit->clear();
    edit->insert(QString(300, u'b'));
    EXPECT_EQ(edit->text(), QString(255, u'b'));
}

// Only a new password's prompt has Generate: 20 characters a vault stores and Send types as themselves, new
// at every click, selected; the three buttons sit in one row inside the dialog without overlapping.
TEST(PromptDialogTest, GenerateFillsANewPasswordOnly)
{
    // Neither a plain nor a masked dialog built with the bool constructor gets Generate; only
    // Mode::NewPassword does.
    for (const bool masked : {false, true}) {
        PromptDialog dialog(QStringLiteral("c"), QStringLiteral("p"), QString(), masked);
        EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("GenerateButton")), nullptr);
    }
    PromptDialog dialog(QStringLiteral("Password"), QStringLiteral("Enter The Password"), QStringLiteral("typed"),
                        PromptDialog::Mode::NewPassword);
    auto* generate = dialog.findChild<QPushButton*>(QStringLiteral("GenerateButton"));
    ASSERT_NE(generate, nullptr);
    const Parts parts = Find(dialog);
    EXPECT_EQ(generate->geometry().top(), parts.ok->geometry().top());
    EXPECT_LT(generate->geometry().right(), parts.ok->geometry().left());
    EXPECT_LT(parts.ok->geometry().right(), parts.cancel->geometry().left());
    EXPECT_LE(parts.cancel->geometry().right(), dialog.width());
    EXPECT_TRUE(parts.ok->isDefault()) << "Enter still means OK";

    QStringList generated;
    for (int i = 0; i < 3; ++i) {
        generate->click();
        const QString text = dialog.Text();
        EXPECT_EQ(text.size(), 20);
        EXPECT_EQ(parts.edit->selectedText(), text);
        for (const QChar c : text) {
            // Every character is printable ASCII from 33 to 126, with '|' excluded.
            EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127 && c != u'|') << text.toStdString();
        }
        generated << text;
    }
    // Three clicks must give three different strings once duplicates are removed.
    generated.removeDuplicates();
    EXPECT_EQ(generated.size(), 3);
}

// A key and a new account's password are cut at no length.
TEST(PromptDialogTest, KeyAndNewPasswordTakeAnyLength)
{
    for (const auto mode : {PromptDialog::Mode::Masked, PromptDialog::Mode::NewPassword}) {
        PromptDialog dialog(QStringLiteral("Password"), QStringLiteral("Enter The Password"), QString(), mode);
        QLineEdit* edit = Find(dialog).edit;
        QTest::keyClicks(edit, QString(300, u'a'));
        edit->insert(QString(700, u'b'));
        // All 1000 characters come back whole, whether typed or inserted.
        EXPECT_EQ(dialog.Text(), QString(300, u'a') + QString(700, u'b'));
        // Only Masked hides the text; NewPassword shows it as typed.
        EXPECT_EQ(edit->echoMode() == QLineEdit::Password, mode == PromptDialog::Mode::Masked);
    }
}

TEST(PromptDialogTest, LongerStartingTextIsOfferedWholeAndComesBackUnchangedOnOk)
{
    const QString note = QString(400, u'c') + QStringLiteral("end");
    PromptDialog dialog(QStringLiteral("Edit Username"), QStringLiteral("Edit the Note and Press ok"), note, false);
    QLineEdit* edit = Find(dialog).edit;
    EXPECT_EQ(edit->text(), note);
    EXPECT_EQ(dialog.Text(), note);
    // Typing cannot make it longer still.
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("more"));
    EXPECT_EQ(edit->text(), note);
}

// Answers the next modal prompt from inside its event loop.
void WhenPromptShows(std::function<void(QDialog&)> act)
{
    // The zero-delay timer is queued before the blocking prompt call and fires once the dialog's
    // exec loop runs, so activeModalWidget is then the prompt; a failed ASSERT only leaves the
    // lambda.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

struct CloseCase
{
    const char* name;
    // close ends the dialog in one particular way; accepted says whether that way counts as OK.
    std::function<void(QDialog&)> close;
    bool accepted;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class PromptCloseTest : public ::testing::TestWithParam<CloseCase>
{
};

TEST_P(PromptCloseTest, OnlyOkChangesTheValue)
{
    const CloseCase& c = GetParam();
    DialogPrompter prompter;
    QString value = QStringLiteral("old");
    // Typing over the selected starting text gives exactly "new" when the prompt is accepted.
    WhenPromptShows([&c](QDialog& dialog) {
        QLineEdit* edit = Find(dialog).edit;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("new"));
        c.close(dialog);
    });
    // Returns whether the prompt was accepted and writes value only then; every other way of
    // closing leaves "old".
    EXPECT_EQ(prompter.PromptForText(QStringLiteral("KEY"), QStringLiteral("Enter KEY"), value, true), c.accepted);
    EXPECT_EQ(value, c.accepted ? QStringLiteral("new") : QStringLiteral("old"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PromptCloseTest,
    ::testing::Values(CloseCase{"ok_button", [](QDialog& d) { Find(d).ok->click(); }, true},
                      CloseCase{"enter", [](QDialog& d) { QTest::keyClick(Find(d).edit, Qt::Key_Return); }, true},
                      CloseCase{"cancel_button", [](QDialog& d) { Find(d).cancel->click(); }, false},
                      // Enter presses the button that has the focus, as Space does.
                      CloseCase{"enter_on_focused_cancel",
                                [](QDialog& d) {
                                    // Focus moves to Cancel first, so Return presses Cancel
                                    // instead of the default OK.
                                    Find(d).cancel->setFocus();
                                    QTest::keyClick(Find(d).cancel, Qt::Key_Return);
                                },
                                false},
                      CloseCase{"escape", [](QDialog& d) { QTest::keyClick(Find(d).edit, Qt::Key_Escape); }, false},
                      CloseCase{"close_box", [](QDialog& d) { d.close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PromptWithDefaultTest, ReturnsTheDefaultOnCancelAndTheTextOnOk)
{
    DialogPrompter prompter;
    // Cancel returns the default "30" even though "45" was typed; on the next prompt, OK returns
    // the typed text.
    WhenPromptShows([](QDialog& dialog) {
        EXPECT_EQ(Find(dialog).edit->text(), QStringLiteral("30"));
        EXPECT_EQ(Find(dialog).edit->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(Find(dialog).edit, QStringLiteral("45"));
        Find(dialog).cancel->click();
    });
    EXPECT_EQ(prompter.PromptWithDefault(QStringLiteral("Set"), QStringLiteral("Seconds"), QStringLiteral("30")),
              QStringLiteral("30"));

    WhenPromptShows([](QDialog& dialog) {
        QTest::keyClicks(Find(dialog).edit, QStringLiteral("45"));
        Find(dialog).ok->click();
    });
    EXPECT_EQ(prompter.PromptWithDefault(QStringLiteral("Set"), QStringLiteral("Seconds"), QStringLiteral("30")),
              QStringLiteral("45"));
}

// Edit of a field imported longer than the typing limit: OK on the unchanged prompt keeps all of it.
TEST(PromptWithDefaultTest, LongFieldComesBackWholeOnOk)
{
    DialogPrompter prompter;
    // 300 characters, over the 255-character typing limit; OK without any edit must return all of
    // them.
    const QString field = QString(300, u'n');
    WhenPromptShows([](QDialog& dialog) { Find(dialog).ok->click(); });
    EXPECT_EQ(prompter.PromptWithDefault(QStringLiteral("Edit Username"), QStringLiteral("Edit the Note and Press ok"),
                                         field),
              field);
}

} // namespace
