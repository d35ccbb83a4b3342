// Copy / Send / Paste, the clipboard's expiry, Set Intervals and the lock, with the countdown timers ticked
// by the test (no real time passes) and recording clipboard, keyboard and prompts.
#include "guard/SessionGuard.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeEventPause.h"
#include "platform/fake/FakeKeystrokes.h"
#include "platform/fake/FakeMessageBoxes.h"
#include "platform/fake/ScriptedPrompter.h"

#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using kvf::guard::Account;
using kvf::guard::Field;
using kvf::guard::SessionGuard;
namespace fake = kvf::platform::fake;

// Builds one SessionGuard wired to recording fakes and to lambdas that write into this fixture.
// Each test can then read back the status texts, the minimize and restore counts, and whether the
// contents are shown.
class SessionGuardTest : public ::testing::Test
{
protected:
    // Context holds pointers to members that are declared after m_guard and so are built after it.
    // SessionGuard's constructor may store these addresses but may not use the objects yet.
    SessionGuardTest()
        : m_guard(std::make_unique<SessionGuard>(SessionGuard::Context{
              .Edit1 = &Edit1,
              .Timer1 = &Timer1,
              .Timer2 = &Timer2,
              .Timer4 = &Timer4,
              .clipboard = &clipboard,
              .keys = &keys,
              .pause = &pause,
              .messages = &messages,
              .prompter = &prompter,
              .selectedAccount = [this] { return selected; },
              .setStatus = [this](const QString& text) { status << text; },
              .minimize = [this] { ++minimized; },
              .restore = [this] { ++restored; },
              .showContents = [this](bool shown) { contentsShown = shown; },
          }))
    {
        // Set after construction, so every test starts from 30 and 5 whatever SessionGuard starts
        // with. The SetIntervals tests expect exactly these values as the initial texts of the
        // prompts.
        m_guard->SessionInterval = 30;
        m_guard->SendInterval = 5;
    }

    SessionGuard& guard() { return *m_guard; }

    // Ticks the timer's handler while its timer runs, up to `limit` times.
    int TickUntilStopped(QTimer& timer, void (SessionGuard::*tick)(), int limit = 100)
    {
        // Returning the count lets a test tell a countdown that ends from one that never does. If
        // the timer is still active, the result equals the limit.
        int ticks = 0;
        while (timer.isActive() && ticks < limit) {
            (guard().*tick)();
            ++ticks;
        }
        return ticks;
    }

    // Status texts are joined with '|', so an expected sequence reads as one line, such as "Data
    // Pasted|Session Expired|Data Sent".
    std::string Status() const { return status.join(u'|').toStdString(); }
    std::string Keys() const { return keys.events.join(u' ').toStdString(); }

private:
    // First: the references below are into it.
    std::unique_ptr<SessionGuard> m_guard;

protected:
    // These references are bound after m_guard, so they alias the guard's own fields. Assigning
    // SessionInterval in a test changes the guard directly.
    qint32& SessionInterval = m_guard->SessionInterval;
    qint32& SendInterval = m_guard->SendInterval;
    qint32& SessionCountdown = m_guard->SessionCountdown;
    qint32& SendCountdown = m_guard->SendCountdown;
    qint32& PasteCountdown = m_guard->PasteCountdown;
    QString& LockCode = m_guard->LockCode;
    QLineEdit Edit1;
    QTimer Timer1, Timer2, Timer4;
    fake::FakeClipboard clipboard;
    fake::FakeKeystrokes keys;
    fake::FakeEventPause pause;
    fake::FakeMessageBoxes messages;
    fake::ScriptedPrompter prompter;
    // The guard reads the selection through selectedAccount at each command. Tests replace it with
    // other accounts or reset it to nothing.
    std::optional<Account> selected = Account{QStringLiteral("bob"), QStringLiteral("pw")};
    QStringList status;
    int minimized = 0;
    int restored = 0;
    // Starts true, so a false afterwards proves that the contents were hidden.
    bool contentsShown = true;
};

// statuses lists one entry per remaining second, each ending in '|'. N stands for the command's
// own status prefix.
struct CountdownCase
{
    const char* name;
    int interval;
    const char* statuses;
};

// The three countdowns show the same pattern with their own texts.
class Countdowns : public SessionGuardTest, public ::testing::WithParamInterface<CountdownCase>
{
};

// With interval 5 the handler runs five times: four ticks report 4 to 1 secs and the fifth
// expires. Expiry leaves a single blank, not marked secret, on the clipboard and in Edit1. With
// interval 1 the first tick already expires, so no countdown text appears.
TEST_P(Countdowns, SessionExpiry)
{
    SessionInterval = GetParam().interval;
    guard().Copy(Field::Password);
    ASSERT_TRUE(Timer1.isActive());
    EXPECT_EQ(clipboard.history.back().text, QStringLiteral("pw"));
    EXPECT_TRUE(clipboard.history.back().secret);
    TickUntilStopped(Timer1, &SessionGuard::Timer1Timer);
    QString expected = QString::fromLatin1(GetParam().statuses);
    expected.replace(QStringLiteral("N"), QStringLiteral("Session Expires in "));
    EXPECT_EQ(Status(), (expected + QStringLiteral("Session Expired")).toStdString());
    EXPECT_EQ(clipboard.history.back().text, QStringLiteral(" "));
    EXPECT_FALSE(clipboard.history.back().secret);
    EXPECT_EQ(Edit1.text(), QStringLiteral(" "));
}

// Send types the user name "bob" as three characters plus a flush. It never touches the clipboard
// and empties its pending text once typed.
TEST_P(Countdowns, Send)
{
    SendInterval = GetParam().interval;
    guard().Send(Field::UserName);
    TickUntilStopped(Timer2, &SessionGuard::Timer2Timer);
    QString expected = QString::fromLatin1(GetParam().statuses);
    expected.replace(QStringLiteral("N"), QStringLiteral("Data will be sent in "));
    EXPECT_EQ(Status(), (expected + QStringLiteral("Data Sent")).toStdString());
    EXPECT_EQ(Keys(), "c:b/shift c:o/shift c:b/shift flush");
    EXPECT_TRUE(clipboard.history.empty()) << "Send leaves the clipboard alone";
    EXPECT_TRUE(guard().PendingSendText().empty()) << "the typed text is wiped once sent";
}

// Paste puts the password on the clipboard only when its countdown ends. It then presses the paste
// keys, records one 500 ms wait and writes a blank, which makes exactly two clipboard entries.
TEST_P(Countdowns, Paste)
{
    SendInterval = GetParam().interval;
    guard().Paste(Field::Password);
    EXPECT_TRUE(clipboard.history.empty()) << "nothing goes to the clipboard before the countdown ends";
    TickUntilStopped(Timer4, &SessionGuard::Timer4Timer);
    QString expected = QString::fromLatin1(GetParam().statuses);
    expected.replace(QStringLiteral("N"), QStringLiteral("Data will be Pasted in "));
    EXPECT_EQ(Status(), (expected + QStringLiteral("Data Pasted")).toStdString());
    EXPECT_EQ(Keys(), "v17+ v86+ v86- v17- flush");
    ASSERT_EQ(clipboard.history.size(), 2u);
    EXPECT_EQ(clipboard.history[0].text, QStringLiteral("pw"));
    EXPECT_TRUE(clipboard.history[0].secret);
    EXPECT_EQ(clipboard.history[1].text, QStringLiteral(" "));
    EXPECT_EQ(pause.pauses, std::vector<std::chrono::milliseconds>{500ms});
}

// The two rows cover a countdown with statuses in between and one that acts on its first tick.
INSTANTIATE_TEST_SUITE_P(Intervals, Countdowns,
                         ::testing::Values(CountdownCase{"Five", 5, "N4 secs|N3 secs|N2 secs|N1 secs|"},
                                           CountdownCase{"One", 1, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// With interval 0 the countdown passes zero on the first tick and keeps going down, so it never
// acts. The limit of 3 ends the loop with the counts -1, -2 and -3 shown and nothing typed.
TEST_F(SessionGuardTest, IntervalZeroNeverActs)
{
    SendInterval = 0;
    guard().Send(Field::Password);
    EXPECT_EQ(TickUntilStopped(Timer2, &SessionGuard::Timer2Timer, 3), 3);
    EXPECT_EQ(Status(), "Data will be sent in -1 secs|Data will be sent in -2 secs|Data will be sent in -3 secs");
    EXPECT_TRUE(keys.events.isEmpty());
}

// A second Send after two ticks resets SendCountdown to the full 5 and swaps the pending text for
// the password. Copy likewise resets SessionCountdown to 3 after one tick.
TEST_F(SessionGuardTest, ChoosingAgainRestartsTheCountAndReplacesTheField)
{
    guard().Send(Field::UserName);
    guard().Timer2Timer();
    guard().Timer2Timer();
    guard().Send(Field::Password);
    EXPECT_EQ(SendCountdown, 5);
    EXPECT_EQ(guard().PendingSendText(), "pw");
    SessionInterval = 3;
    guard().Copy(Field::UserName);
    guard().Timer1Timer();
    guard().Copy(Field::UserName);
    EXPECT_EQ(SessionCountdown, 3);
}

// The first three commands run with an account so that all three timers start. With the selection
// cleared, each command then stops its timer, adds nothing to the clipboard and leaves no Send
// text pending.
TEST_F(SessionGuardTest, WithoutASelectedRowACommandOnlyStopsItsTimer)
{
    guard().Copy(Field::UserName);
    guard().Send(Field::UserName);
    guard().Paste(Field::UserName);
    const auto before = clipboard.history.size();
    selected.reset();
    guard().Copy(Field::Password);
    guard().Send(Field::Password);
    guard().Paste(Field::Password);
    EXPECT_FALSE(Timer1.isActive());
    EXPECT_FALSE(Timer2.isActive());
    EXPECT_FALSE(Timer4.isActive());
    EXPECT_EQ(clipboard.history.size(), before);
    EXPECT_TRUE(guard().PendingSendText().empty()) << "a stopped Send keeps nothing to type";
}

// Control characters and blanks are trimmed from both ends, but the \xA0 characters around y
// survive. The joined rows fit a " / " separator: "  bob " + " / " + " pw  " trims to "bob  /
// pw", and two empty fields leave " / ", which trims to "/".
TEST_F(SessionGuardTest, FieldsAreTrimmedOfControlsAndBlanks)
{
    const struct
    {
        QString user, password;
        Field field;
        QString expected;
    } cases[] = {
        {QStringLiteral(" \t bob \x01"), QString(), Field::UserName, QStringLiteral("bob")},
        {QString(), QStringLiteral("\r\n p w \n"), Field::Password, QStringLiteral("p w")},
        // Only the joined text is trimmed: the user name's trailing blank stays before the slash.
        {QStringLiteral("  bob "), QStringLiteral(" pw  "), Field::UserAndPassword, QStringLiteral("bob  /  pw")},
        {QString(), QString(), Field::UserAndPassword, QStringLiteral("/")},
        {QStringLiteral("x"), QStringLiteral("\xA0y\xA0"), Field::Password, QStringLiteral("\xA0y\xA0")},
    };
    for (const auto& c : cases) {
        selected = Account{c.user, c.password};
        guard().Copy(c.field);
        EXPECT_EQ(clipboard.Text().toStdString(), c.expected.toStdString());
    }
}

// Paste reads Edit1 when its countdown ends, not when it is chosen. A Copy in between makes "bob"
// the pasted text, and an expiry in between, which blanks Edit1, makes a blank the pasted text.
// The pasted text is the second-to-last entry because the blank written after the wait comes last.
TEST_F(SessionGuardTest, PasteDeliversWhatEdit1HoldsWhenTheCountdownEnds)
{
    SendInterval = 2;
    guard().Paste(Field::Password);
    guard().Copy(Field::UserName); // a copy during the paste countdown changes what is pasted
    guard().Timer4Timer();
    guard().Timer4Timer();
    ASSERT_GE(clipboard.history.size(), 2u);
    EXPECT_EQ(clipboard.history[clipboard.history.size() - 2].text, QStringLiteral("bob"));

    SessionInterval = 1;
    guard().Paste(Field::Password);
    guard().Copy(Field::Password);
    guard().Timer1Timer(); // the session expires meanwhile: the paste delivers a blank
    guard().Timer4Timer();
    guard().Timer4Timer();
    EXPECT_EQ(clipboard.history[clipboard.history.size() - 2].text, QStringLiteral(" "));
}

// pause.during runs inside the 500 ms wait. At that point the clipboard holds the password, even
// though the user name was copied earlier. The Timer1 and Timer2 ticks fired there do not act
// until after the wait, as the status order with Data Pasted first shows.
TEST_F(SessionGuardTest, DuringThePasteHoldTheClipboardKeepsTheFieldAndNoCountdownActs)
{
    SessionInterval = 1;
    SendInterval = 1;
    guard().Send(Field::UserName);
    guard().Copy(Field::UserName);
    QString heldText;
    pause.during = [&] {
        heldText = clipboard.Text();
        // Ticks that come while the program waits are left for after the wait.
        guard().Timer1Timer();
        guard().Timer2Timer();
        EXPECT_TRUE(keys.events.filter(QStringLiteral("c:")).isEmpty()) << "Send typed during the hold";
    };
    guard().Paste(Field::Password);
    guard().Timer4Timer();
    EXPECT_EQ(heldText, QStringLiteral("pw"));
    EXPECT_EQ(Status(), "Data Pasted|Session Expired|Data Sent");
    EXPECT_EQ(clipboard.Text(), QStringLiteral(" "));
    EXPECT_FALSE(Timer1.isActive());
    EXPECT_FALSE(Timer2.isActive());
}

// Each of Send and Paste reports kTypingUnavailable once and starts no timer, and the clipboard
// stays untouched.
TEST_F(SessionGuardTest, WithoutKeystrokesSendAndPasteSaySoAndStartNothing)
{
    keys.available = false;
    guard().Send(Field::Password);
    EXPECT_FALSE(Timer2.isActive());
    guard().Paste(Field::Password);
    EXPECT_FALSE(Timer4.isActive());
    EXPECT_EQ(Status(), (kvf::guard::kTypingUnavailable + u'|' + kvf::guard::kTypingUnavailable).toStdString());
    EXPECT_TRUE(clipboard.history.empty());
}

// With interval 1 there are no countdown statuses, so the single status is kNotAllTyped. The six
// events fit the five characters of "Grüße" plus the flush.
TEST_F(SessionGuardTest, SendThatCouldNotTypeACharacterDoesNotClaimSuccess)
{
    keys.typable = false;
    SendInterval = 1;
    selected = Account{QStringLiteral("Grüße"), QString()};
    guard().Send(Field::UserName);
    TickUntilStopped(Timer2, &SessionGuard::Timer2Timer);
    EXPECT_EQ(Status(), kvf::guard::kNotAllTyped.toStdString());
    EXPECT_EQ(keys.events.size(), 6) << "the characters it could type are still typed";
}

// Each row answers both prompts, and nothing is stored unless both answers pass. A rejected answer
// is named in quotes in one message. Cancel or an empty answer changes nothing and shows no
// message. "99999999999" is rejected because it exceeds the 32-bit range.
TEST_F(SessionGuardTest, SetIntervals)
{
    const struct
    {
        std::optional<QString> first, second;
        qint32 session, send;
        const char* named; // the answer a message names, or nullptr
    } cases[] = {
        {QStringLiteral("10"), QStringLiteral("3"), 10, 3, nullptr},
        {QStringLiteral(" 7 "), QStringLiteral("+2"), 30, 5, "+2"},
        {std::nullopt, QStringLiteral("3"), 30, 5, nullptr}, // Cancel in either box changes nothing
        {QStringLiteral("10"), std::nullopt, 30, 5, nullptr},
        {std::nullopt, std::nullopt, 30, 5, nullptr},
        {QString(), QStringLiteral("3"), 30, 5, nullptr}, // an erased answer changes nothing
        {QStringLiteral("abc"), QStringLiteral("3"), 30, 5, "abc"},
        {QStringLiteral("10"), QStringLiteral("0"), 30, 5, "0"}, // both checked before either is stored
        {QStringLiteral("-4"), QStringLiteral("3"), 30, 5, "-4"},
        {QStringLiteral("99999999999"), QStringLiteral("3"), 30, 5, "99999999999"},
        {QStringLiteral("$1F"), QStringLiteral("3"), 30, 5, "$1F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.value_or(QStringLiteral("<cancel>")).toStdString() + " / " +
                     c.second.value_or(QStringLiteral("<cancel>")).toStdString());
        // Each row starts again from 30 and 5 with empty records, because an earlier row may have
        // changed the intervals.
        SessionInterval = 30;
        SendInterval = 5;
        messages.shown.clear();
        prompter.asked.clear();
        prompter.answers = {c.first, c.second};
        guard().SetIntervals();
        EXPECT_EQ(SessionInterval, c.session);
        EXPECT_EQ(SendInterval, c.send);
        // Both prompts are asked in every row, even after a Cancel in the first one.
        ASSERT_EQ(prompter.asked.size(), 2u);
        EXPECT_EQ(prompter.asked[0].caption, QStringLiteral("Session Expiration"));
        EXPECT_EQ(prompter.asked[0].prompt,
                  QStringLiteral("Enter the Session Expiration Interval in Seconds (Default is 30 sec)"));
        EXPECT_EQ(prompter.asked[0].initial, QStringLiteral("30"));
        EXPECT_EQ(prompter.asked[1].caption, QStringLiteral("Send Data"));
        EXPECT_EQ(prompter.asked[1].prompt,
                  QStringLiteral("Enter the Send Data Interval in Seconds (Default is 5 sec)"));
        EXPECT_EQ(prompter.asked[1].initial, QStringLiteral("5"));
        // Only the first prompt's masked flag is checked: the interval is not hidden while it is
        // typed.
        EXPECT_FALSE(prompter.asked[0].masked);
        if (c.named) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("'%1'").arg(QString::fromLatin1(c.named))))
                << messages.shown[0].text.toStdString();
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

// The boxes offer the intervals in force, not the start values again.
TEST_F(SessionGuardTest, SetIntervalsOffersTheCurrentValues)
{
    SessionInterval = 45;
    SendInterval = 7;
    prompter.answers = {std::nullopt, std::nullopt};
    guard().SetIntervals();
    ASSERT_EQ(prompter.asked.size(), 2u);
    EXPECT_EQ(prompter.asked[0].initial, QStringLiteral("45"));
    EXPECT_EQ(prompter.asked[1].initial, QStringLiteral("7"));
    EXPECT_EQ(SessionInterval, 45);
    EXPECT_EQ(SendInterval, 7);
}

// The code is compared without regard to case, so "secreT!" fails only because of the '!'. A
// correct code restores the window, shows the contents and empties LockCode, after which a
// double-click restores without asking.
TEST_F(SessionGuardTest, LockAndUnlockIgnoreLetterCase)
{
    prompter.Answer(QStringLiteral("Secret"));
    guard().LockApp();
    EXPECT_EQ(minimized, 1);
    EXPECT_FALSE(contentsShown);
    EXPECT_EQ(prompter.asked.back().caption, QStringLiteral("Lock App"));
    EXPECT_EQ(prompter.asked.back().prompt, QStringLiteral("Enter the Lock code"));

    prompter.Answer(QStringLiteral("secreT!"));
    guard().Systray1DblClick();
    EXPECT_EQ(restored, 0) << "a wrong code restores nothing";
    EXPECT_EQ(prompter.asked.back().caption, QStringLiteral("App is Locked"));
    EXPECT_EQ(prompter.asked.back().prompt, QStringLiteral("Enter unlock Code"));
    guard().Systray1DblClick(); // Cancel: the empty default, also wrong
    EXPECT_EQ(restored, 0);

    prompter.Answer(QStringLiteral("sECRET"));
    guard().Systray1DblClick();
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(contentsShown);
    EXPECT_TRUE(LockCode.isEmpty());

    const auto asked = prompter.asked.size();
    guard().Systray1DblClick(); // unlocked: no question any more
    EXPECT_EQ(restored, 2);
    EXPECT_EQ(prompter.asked.size(), asked);
}

// A one-character code is stored but locks nothing: nothing is minimized, and the double-click
// restores without a prompt. A cancelled LockApp then empties the stored code.
TEST_F(SessionGuardTest, OneCharacterCodesLockNothingAndCancelClearsThem)
{
    prompter.Answer(QStringLiteral("x"));
    guard().LockApp();
    EXPECT_EQ(LockCode, QStringLiteral("x"));
    EXPECT_EQ(minimized, 0);
    guard().Systray1DblClick();
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(prompter.asked.size(), 1u);
    guard().LockApp(); // cancelled
    EXPECT_TRUE(LockCode.isEmpty());
    EXPECT_EQ(minimized, 0);
}

// WindowRestored while locked asks for the code first. A wrong answer minimizes the window again,
// which makes the count 2. The right code in other letter case shows the contents without another
// minimize and unlocks the guard.
TEST_F(SessionGuardTest, RestoringByAnotherWayWhileLockedAsksFirst)
{
    prompter.Answer(QStringLiteral("code"));
    guard().LockApp();
    prompter.Answer(QStringLiteral("nope"));
    guard().WindowRestored();
    EXPECT_EQ(minimized, 2) << "a wrong code minimises it again";
    EXPECT_FALSE(contentsShown);
    prompter.Answer(QStringLiteral("CODE"));
    guard().WindowRestored();
    EXPECT_EQ(minimized, 2);
    EXPECT_TRUE(contentsShown);
    EXPECT_FALSE(guard().Locked());
}

} // namespace
