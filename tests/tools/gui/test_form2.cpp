/*
 * Checks the virtual keyboard window TForm2 by driving its child widgets and actions, looked up by
 * object name, and reading back what the form hands to its Context callbacks. The fixture gives
 * the form a key-mode flag, a mode-text sink, load, save and copied callbacks that append to
 * m_calls, a scripted prompter for the Add box and a clipboard that keeps a history. Typing is
 * exercised by selecting a key caption in the list and calling ListView1Click, mostly through one
 * parameterised table. Other tests cover the built layout, caps lock, custom keys, show-pass and
 * copy, showing and closing, and the load and save commands.
 */
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/ScriptedPrompter.h"
#include "tools/gui/Form2.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kvf::tools::TForm2;
namespace fake = kvf::platform::fake;

class Form2Test : public ::testing::Test
{
protected:
    // Members are built in declaration order, and m_form is declared after every member its
    // Context refers to, so the flag, prompter and clipboard already exist when the form receives
    // them; moving m_form higher would hand it unbuilt objects. The tests expect m_keyMode itself
    // to change as the form shows, closes, loads or saves.
    Form2Test()
        : m_form(TForm2::Context{
              .keyboardKeyMode = m_keyMode,
              .setModeText = [this](const QString& text) { m_modeText = text; },
              .load = [this] { m_calls.push_back(QStringLiteral("load")); },
              .save = [this] { m_calls.push_back(QStringLiteral("save")); },
              .prompter = &m_prompter,
              .clipboard = &m_clipboard,
              .copied = [this] { m_calls.push_back(QStringLiteral("copied")); },
          })
    {
    }

    template <typename T> T* Child(const char* name) const
    {
        // findChild searches all descendants, not only direct children, by exact object name.
        T* child = m_form.findChild<T*>(QString::fromLatin1(name));
        // EXPECT_NE is non-fatal: a missing child is reported with its name, the test goes on, and
        // the caller receives nullptr.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QListWidget* Keys() const { return Child<QListWidget>("ListView1"); }
    QLineEdit* Entry() const { return Child<QLineEdit>("Edit1"); }
    // QAction::trigger flips a checkable action's checked state before it emits triggered, so each
    // call on CapsLock2 or ShowPass1 toggles it.
    void Trigger(const char* action) const { Child<QAction>(action)->trigger(); }
    // Selects the key with this caption (the last one when it stands twice) and clicks the list.
    void Click(const QString& caption) const
    {
        // Exact and case-sensitive matching keeps "clear" and "Clear" apart. When a caption stands
        // twice, as with a custom key that repeats a built-in one, back() picks the later item,
        // which is the added one.
        const auto found = Keys()->findItems(caption, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // ASSERT_FALSE in a void helper only returns from the helper, so the calling test carries
        // on after the failure.
        ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
        Keys()->setCurrentItem(found.back());
        // Called directly rather than through a mouse event, so the form must work from the list's
        // current item alone.
        m_form.ListView1Click();
    }
    void AddKey(const QString& caption)
    {
        // The answer has to be queued before the trigger because the form asks for the caption
        // while handling Add1.
        m_prompter.Answer(caption);
        Trigger("Add1");
    }

    bool m_keyMode = false;
    QString m_modeText;
    std::vector<QString> m_calls;
    fake::ScriptedPrompter m_prompter;
    fake::FakeClipboard m_clipboard;
    // Mutable because the const helpers call ListView1Click, which is not const.
    mutable TForm2 m_form;
};

TEST_F(Form2Test, IsBuiltAsDescribed)
{
    EXPECT_EQ(m_form.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Virtual Keyboard"));
    EXPECT_FALSE(m_form.isVisible());
    m_form.show();
    EXPECT_EQ(m_form.centralWidget()->size(), QSize(431, 218));
    EXPECT_EQ(Child<QWidget>("GroupBox1")->geometry(), QRect(0, 0, 431, 218));
    EXPECT_EQ(Keys()->geometry(), QRect(2, 15, 427, 154));
    EXPECT_EQ(Entry()->geometry(), QRect(8, 184, 409, 21));
    EXPECT_EQ(m_form.pos(), QPoint(197, 340));
    const Qt::WindowFlags flags = m_form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(m_form.minimumSize(), m_form.maximumSize());

    QListWidget* keys = Keys();
    ASSERT_EQ(keys->count(), 64);
    // 26 letters, 10 digits and 26 symbols make 62 one-character keys, with Back and Clear after
    // them for 64. "$" and "/" each appear twice, so the built-in list already holds duplicate
    // captions.
    const QString expected = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM1234567890[]:/><!@#$$%^&*()~/=-_+?.,");
    // The failure message prints a 1-based position to match the order of the expected string.
    for (int i = 0; i < 62; ++i) {
        EXPECT_EQ(keys->item(i)->text(), QString(expected[i])) << "position " << i + 1;
    }
    EXPECT_EQ(keys->item(62)->text(), QStringLiteral("Back"));
    EXPECT_EQ(keys->item(63)->text(), QStringLiteral("Clear"));
    EXPECT_EQ(keys->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(keys->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(keys->isWrapping());
    EXPECT_EQ(keys->flow(), QListView::LeftToRight);
    EXPECT_EQ(keys->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Entry()->text().isEmpty());

    const auto menus = Child<QMenuBar>("MainMenu1")->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Options"));
    QStringList file, options;
    for (QAction* a : menus[0]->menu()->actions())
        file << a->text();
    for (QAction* a : menus[1]->menu()->actions())
        options << a->text();
    EXPECT_EQ(file, (QStringList{"Load", "Save"}));
    EXPECT_EQ(options, (QStringList{"Caps Lock", "Show Pass", "Add", "Copy"}));
    for (const char* check : {"CapsLock2", "ShowPass1"}) {
        EXPECT_TRUE(Child<QAction>(check)->isCheckable()) << check;
        EXPECT_FALSE(Child<QAction>(check)->isChecked()) << check;
    }
    EXPECT_FALSE(m_form.KeyboardCapsLock);
}

// One row of the typing table; name becomes the test's suffix, so it must be a valid test-name
// identifier.
struct TypingCase
{
    const char* name;
    bool capsLock;
    QString start;
    QStringList custom; // keys added first
    QStringList clicks;
    QString expected;
};

class Form2Typing : public Form2Test, public ::testing::WithParamInterface<TypingCase>
{
};

// Order matters: custom keys are added first, then caps lock, then the start text is set, so
// nothing earlier can disturb the text the clicks build on.
TEST_P(Form2Typing, AppendsWhatTheKeysType)
{
    const TypingCase& c = GetParam();
    for (const QString& key : c.custom) {
        AddKey(key);
    }
    if (c.capsLock) {
        Trigger("CapsLock2");
        EXPECT_TRUE(m_form.KeyboardCapsLock);
    }
    Entry()->setText(c.start);
    for (const QString& key : c.clicks) {
        Click(key);
    }
    EXPECT_EQ(Entry()->text(), c.expected);
}

// Worked cases: with caps off, any caption is lowercased, so the custom key "AbC d" types "abc d";
// with caps on it types its caption unchanged. Digits and symbols come out the same either way. A
// custom "Clear" or "Back" acts like the built-in key, while "clear" is typed as text, giving "x"
// + "clear" = "xclear". Back and Clear on an empty field leave it empty, and "ÄÖ" is kept even
// with caps off.
INSTANTIATE_TEST_SUITE_P(
    Keys, Form2Typing,
    ::testing::Values(TypingCase{"letter_lower", false, "", {}, {"Q", "W"}, "qw"},
                      TypingCase{"letter_caps", true, "", {}, {"Q", "W"}, "QW"},
                      TypingCase{"digits_symbols_same_either_way", false, "", {}, {"1", "$", "/", "?"}, "1$/?"},
                      TypingCase{"digits_symbols_caps", true, "", {}, {"1", "$", "/", "?"}, "1$/?"},
                      TypingCase{"custom_mixed_case_lower", false, "", {"AbC d"}, {"AbC d"}, "abc d"},
                      TypingCase{"custom_mixed_case_caps", true, "", {"AbC d"}, {"AbC d"}, "AbC d"},
                      TypingCase{"custom_non_ascii_kept", false, "", {"ÄÖ"}, {"ÄÖ"}, "ÄÖ"},
                      TypingCase{"back", false, "abc", {}, {"Back"}, "ab"},
                      TypingCase{"back_on_empty", false, "", {}, {"Back"}, ""},
                      TypingCase{"clear", false, "abc", {}, {"Clear"}, ""},
                      TypingCase{"clear_on_empty", false, "", {}, {"Clear"}, ""},
                      TypingCase{"custom_Clear_clears", false, "abc", {"Clear"}, {"Clear"}, ""},
                      TypingCase{"custom_Back_goes_back", false, "abc", {"Back"}, {"Back"}, "ab"},
                      TypingCase{"custom_clear_lower_types", false, "x", {"clear"}, {"clear"}, "xclear"},
                      TypingCase{"caps_off_again", false, "", {}, {"A"}, "a"}),
    [](const auto& info) { return info.param.name; });

// Toggling twice returns to off, and the captions are never relabelled: the first key still reads
// "Q" and types "q".
TEST_F(Form2Test, CapsLockTogglesBackAndKeepsCaptions)
{
    Trigger("CapsLock2");
    Trigger("CapsLock2");
    EXPECT_FALSE(m_form.KeyboardCapsLock);
    EXPECT_FALSE(Child<QAction>("CapsLock2")->isChecked());
    EXPECT_EQ(Keys()->item(0)->text(), QStringLiteral("Q"));
    Click(QStringLiteral("Q"));
    EXPECT_EQ(Entry()->text(), QStringLiteral("q"));
}

TEST_F(Form2Test, AClickWithoutASelectedKeyChangesNothing)
{
    Entry()->setText(QStringLiteral("abc"));
    Keys()->clearSelection();
    // With no key selected, the click must leave the text as it was.
    m_form.ListView1Click();
    EXPECT_EQ(Entry()->text(), QStringLiteral("abc"));
}

TEST_F(Form2Test, AMouseClickOnAKeyTypesIt)
{
    // The window has to be shown so the list has real geometry for visualItemRect.
    m_form.show();
    QListWidgetItem* key = Keys()->item(2); // E
    // A real mouse click on the item's centre goes through the list's own signals instead of
    // calling ListView1Click.
    QTest::mouseClick(Keys()->viewport(), Qt::LeftButton, {}, Keys()->visualItemRect(key).center());
    EXPECT_EQ(Entry()->text(), QStringLiteral("e"));
}

// 64 built-in keys plus one custom key gives 65, with the new key appended at index 64.
TEST_F(Form2Test, AddAppendsAKeyAndCancelAddsNothing)
{
    AddKey(QStringLiteral("'"));
    ASSERT_EQ(Keys()->count(), 65);
    EXPECT_EQ(Keys()->item(64)->text(), QStringLiteral("'"));
    ASSERT_EQ(m_prompter.asked.size(), 1U);
    EXPECT_EQ(m_prompter.asked[0].caption, QStringLiteral("Add key"));
    EXPECT_EQ(m_prompter.asked[0].prompt, QStringLiteral(" Add your own custom key"));
    EXPECT_TRUE(m_prompter.asked[0].initial.isEmpty());
    EXPECT_FALSE(m_prompter.asked[0].masked);

    // Duplicates are allowed, an empty key from a cancelled box is not.
    AddKey(QStringLiteral("'"));
    // A cancelled box yields an empty caption, which is not added, so the count is 64 plus the two
    // "'" keys, 66.
    m_prompter.Cancel();
    Trigger("Add1");
    EXPECT_EQ(Keys()->count(), 66);
}

// Copy is expected to put the text on the clipboard marked secret, call copied once, re-mask the
// field and select all of its text, while leaving ShowPass1 checked. The next ShowPass1 trigger
// therefore unchecks it and the field stays masked.
TEST_F(Form2Test, ShowPassUnmasksAndCopyMasksAgainKeepingTheCheck)
{
    Entry()->setText(QStringLiteral("s3cret"));
    Trigger("ShowPass1");
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Normal);

    Trigger("Copy1");
    ASSERT_EQ(m_clipboard.history.size(), 1U);
    EXPECT_EQ(m_clipboard.history[0].text, QStringLiteral("s3cret"));
    EXPECT_TRUE(m_clipboard.history[0].secret);
    EXPECT_EQ(m_calls, std::vector<QString>{QStringLiteral("copied")}) << "the clipboard's expiry is not started";
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Child<QAction>("ShowPass1")->isChecked());
    EXPECT_EQ(Entry()->selectedText(), QStringLiteral("s3cret"));

    Trigger("ShowPass1");
    EXPECT_FALSE(Child<QAction>("ShowPass1")->isChecked());
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Password);
}

// With an empty field Copy touches neither the clipboard nor the copied callback.
TEST_F(Form2Test, CopyOfAnEmptyFieldLeavesTheClipboard)
{
    Trigger("Copy1");
    EXPECT_TRUE(m_clipboard.history.empty());
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Password);
}

// Closing is expected to hide the window rather than destroy it: after ShowKeyboard again the
// text, unmasked echo mode, caps lock and the 65th key are all still there.
TEST_F(Form2Test, ShowingSetsKeyModeAndClosingHidesAndResetsIt)
{
    m_form.ShowKeyboard();
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_TRUE(m_keyMode);
    EXPECT_EQ(m_modeText, QStringLiteral("Virtual Keyboard"));

    Entry()->setText(QStringLiteral("kept"));
    Trigger("ShowPass1");
    Trigger("CapsLock2");
    AddKey(QStringLiteral("xy"));
    m_form.close();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_FALSE(m_keyMode);
    EXPECT_EQ(m_modeText, QStringLiteral("Normal Keyboard"));

    // Reopened: text, mask state, check items and custom keys as they were.
    m_form.ShowKeyboard();
    EXPECT_TRUE(m_keyMode);
    EXPECT_EQ(m_form.EntryText(), QStringLiteral("kept"));
    EXPECT_EQ(Entry()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(m_form.KeyboardCapsLock);
    EXPECT_EQ(Keys()->count(), 65);
}

// Each command is expected to switch key mode on before it runs; m_keyMode is reset between the
// two so Save has to set it again on its own.
TEST_F(Form2Test, LoadAndSaveRunTheMainWindowsCommandsInKeyMode)
{
    Trigger("Load1");
    EXPECT_TRUE(m_keyMode);
    m_keyMode = false;
    Trigger("Save1");
    EXPECT_TRUE(m_keyMode);
    EXPECT_EQ(m_calls, (std::vector<QString>{"load", "save"}));
}

} // namespace
