/*
 * Carries a selected account's field to another window. Copy puts it on the clipboard at once,
 * while Send and Paste load a countdown and act when it reaches zero, typing the text or pressing
 * Ctrl+V. The window's timers drive the countdowns by calling the TimerNTimer handlers, and each
 * tick decrements the matching counter and updates the status. During Paste's pause, session and
 * send ticks are only noted as missed and are replayed once it ends. The clipboard always passes
 * through Edit1, and a single space overwrites it on expiry and after a paste.
 */
#include "guard/SessionGuard.h"

#include "core/Cp1252.h"
#include "core/Secure.h"
#include "core/Utf8.h"
#include "guard/Keyboard.h"
#include "gui/SecureUtf8.h"

#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace kvf::guard {
namespace {

using namespace std::chrono_literals;

// How long the paste keeps answering the target's clipboard requests before blanking it.
constexpr auto kPasteHold = 500ms;
const QString kBlank = QStringLiteral(" ");

struct IntervalBox
{
    const char* caption;
    const char* prompt;
};

// The boxes name the true start values (the send countdown starts at 5) and offer the current ones.
const IntervalBox kIntervalBoxes[2] = {
    {"Session Expiration", "Enter the Session Expiration Interval in Seconds (Default is 30 sec)"},
    {"Send Data", "Enter the Send Data Interval in Seconds (Default is 5 sec)"},
};

} // namespace

QString TrimField(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Codes 0..32 cover space, tab and newlines, so "  bob" followed by a tab becomes "bob".
    while (first < last && text[first].unicode() <= 32) {
        ++first;
    }
    while (last > first && text[last - 1].unicode() <= 32) {
        --last;
    }
    return text.mid(first, last - first);
}

std::optional<qint32> ParseInterval(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Any non-digit refuses the text, so "+5", "-3" and "1.5" are rejected before toInt sees them.
    for (QChar c : trimmed) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    // toInt reports failure for digit strings too large for an int, and the lower bound refuses 0.
    if (!ok || value < 1) {
        return std::nullopt;
    }
    return value;
}

SessionGuard::SessionGuard(Context context) : m(std::move(context)) {}

std::optional<QString> SessionGuard::SelectedField(Field field) const
{
    const std::optional<Account> account = m.selectedAccount();
    if (!account) {
        return std::nullopt;
    }
    switch (field) {
    case Field::UserName:
        return TrimField(account->userName);
    case Field::Password:
        return TrimField(account->password);
    case Field::UserAndPassword:
        break;
    }
    // The parts are joined before trimming, so an empty user name gives "/ pw" rather than " /
    // pw".
    return TrimField(account->userName + QStringLiteral(" / ") + account->password);
}

void SessionGuard::CopyConduit(bool secret)
{
    // The clipboard receives Edit1's selected text, so selecting all first makes it the whole
    // field.
    m.Edit1->selectAll();
    m.clipboard->SetText(m.Edit1->selectedText(), secret);
}

void SessionGuard::PutOnClipboard(const QString& text, bool secret)
{
    m.Edit1->setText(text);
    CopyConduit(secret);
}

void SessionGuard::StartCountdown(QTimer* timer, Field field, qint32& countdown, qint32 interval, bool typing,
                                  const std::function<void(const QString&)>& take)
{
    // Stopped first so a countdown already running never fires while the new one is set up, and it
    // stays stopped when nothing is selected.
    timer->stop();
    const auto text = SelectedField(field);
    if (!text) {
        return;
    }
    if (typing && !m.keys->Available()) {
        m.setStatus(kTypingUnavailable);
        return;
    }
    // take runs before the countdown is loaded: when it throws (Send's refused character), the
    // timer stays stopped and the exception reaches the caller.
    take(*text);
    countdown = interval;
    timer->start();
}

bool SessionGuard::CountdownTick(bool* missedTick, qint32& countdown, const QString& prefix)
{
    if (missedTick && m_pausing) {
        *missedTick = true;
        return false;
    }
    // Pre-decrement: a countdown loaded with 5 shows 4, 3, 2 and 1, and the fifth tick returns
    // true.
    if (--countdown != 0) {
        m.setStatus(prefix + QString::number(countdown) + QStringLiteral(" secs"));
        return false;
    }
    return true;
}

void SessionGuard::Copy(Field field)
{
    // No typing is needed, so Copy works without keystrokes; the clipboard is set and marked
    // secret at once, and the session countdown blanks it later.
    StartCountdown(m.Timer1, field, SessionCountdown, SessionInterval, false,
                   [this](const QString& text) { PutOnClipboard(text, true); });
}

void SessionGuard::StartSessionExpiry()
{
    m.Timer1->stop();
    SessionCountdown = SessionInterval;
    m.Timer1->start();
}

void SessionGuard::Timer1Timer()
{
    if (!CountdownTick(&m_missedTick1, SessionCountdown, QStringLiteral("Session Expires in "))) {
        return;
    }
    // A single space, not marked secret, replaces the credential.
    PutOnClipboard(kBlank, false);
    m.setStatus(QStringLiteral("Session Expired"));
    m.Timer1->stop();
}

void SessionGuard::Send(Field field)
{
    // Any text still pending from an earlier Send is wiped before the new field is taken.
    WipePendingSendText();
    StartCountdown(m.Timer2, field, SendCountdown, SendInterval, true, [this](const QString& text) {
        // Records hold only Windows-1252 text; a field that somehow does not is refused whole, never typed in part.
        try {
            m_pendingSendText = core::KeyToCp1252(gui::SecureUtf8(text).View());
        } catch (const core::KeyCharacterError& e) {
            throw std::runtime_error(
                QStringLiteral("Not sent: the field holds the character %1, which cannot be typed.")
                    .arg(QString::fromStdString(core::QuotedCharacter(e.Character())))
                    .toStdString());
        }
    });
}

void SessionGuard::WipePendingSendText()
{
    core::WipeBytes(m_pendingSendText.data(), m_pendingSendText.size());
    m_pendingSendText = core::SecureString(); // its block is wiped as it is released
}

void SessionGuard::Timer2Timer()
{
    if (!CountdownTick(&m_missedTick2, SendCountdown, QStringLiteral("Data will be sent in "))) {
        return;
    }
    // Stopped before typing so the timer does not fire again while keys go out.
    m.Timer2->stop();
    const bool typedAll = TypeText(*m.keys, m_pendingSendText);
    // Wiped right after typing, whether or not every character was typed.
    WipePendingSendText();
    m.setStatus(typedAll ? QStringLiteral("Data Sent") : kNotAllTyped);
}

void SessionGuard::Paste(Field field)
{
    // Uses SendInterval as well; the text waits in Edit1 and reaches the clipboard only when the
    // countdown ends.
    StartCountdown(m.Timer4, field, PasteCountdown, SendInterval, true,
                   [this](const QString& text) { m.Edit1->setText(text); });
}

void SessionGuard::Timer4Timer()
{
    // Its own pause never holds a paste tick back.
    if (!CountdownTick(nullptr, PasteCountdown, QStringLiteral("Data will be Pasted in "))) {
        return;
    }
    CopyConduit(true);
    PressKeyWithModifiers(*m.keys, kVkV, CtrlModifier, false);
    m.Timer4->stop();
    // The target fetches the text from us after the keystroke: keep serving it, but let no countdown of
    // ours act meanwhile; a tick that fell into the pause comes right after it.
    m_pausing = true;
    m.pause->Pause(kPasteHold);
    m_pausing = false;
    PutOnClipboard(kBlank, false);
    m.setStatus(QStringLiteral("Data Pasted"));
    // Each flag holds at most one tick, so each countdown is stepped once here, session before
    // send.
    if (std::exchange(m_missedTick1, false)) {
        Timer1Timer();
    }
    if (std::exchange(m_missedTick2, false)) {
        Timer2Timer();
    }
}

void SessionGuard::SetIntervals()
{
    QString answers[2] = {QString::number(SessionInterval), QString::number(SendInterval)};
    bool confirmed = true;
    for (int i = 0; i < 2; ++i) {
        // The second box comes whatever happened to the first.
        confirmed = m.prompter->PromptForText(QString::fromLatin1(kIntervalBoxes[i].caption),
                                              QString::fromLatin1(kIntervalBoxes[i].prompt), answers[i], false) &&
                    confirmed;
    }
    // Cancelling either box or clearing its answer leaves both intervals unchanged, with no
    // message.
    if (!confirmed || answers[0].isEmpty() || answers[1].isEmpty()) {
        return;
    }
    // Both answers are parsed before either is stored, so one bad answer changes neither; " 12 "
    // gives 12, and "0" is refused.
    std::optional<qint32> values[2];
    for (int i = 0; i < 2; ++i) {
        values[i] = ParseInterval(answers[i]);
        if (!values[i]) {
            const QString caption = QString::fromLatin1(kIntervalBoxes[i].caption);
            m.messages->Show(QStringLiteral("'%1' is not a valid %2 interval: enter a whole number of seconds, 1 or "
                                            "more. The intervals were not changed.")
                                 .arg(answers[i], caption),
                             caption, platform::MessageIcon::Error);
            return;
        }
    }
    SessionInterval = *values[0];
    SendInterval = *values[1];
}

bool SessionGuard::Locked() const
{
    // A one-character answer to LockApp is kept but does not lock.
    return LockCode.size() >= 2;
}

void SessionGuard::LockApp()
{
    LockCode =
        m.prompter->PromptWithDefault(QStringLiteral("Lock App"), QStringLiteral("Enter the Lock code"), QString());
    if (Locked()) {
        m.showContents(false);
        m.minimize();
    }
}

bool SessionGuard::AskUnlockCode()
{
    const QString answer =
        m.prompter->PromptWithDefault(QStringLiteral("App is Locked"), QStringLiteral("Enter unlock Code"), QString());
    // Compared case-insensitively, so "Ab" unlocks a code set as "aB".
    if (QString::compare(answer, LockCode, Qt::CaseInsensitive) != 0) {
        return false;
    }
    LockCode.clear();
    m.showContents(true);
    return true;
}

void SessionGuard::Systray1DblClick()
{
    // A wrong code does nothing, leaving the window minimised.
    if (!Locked() || AskUnlockCode()) {
        m.restore();
    }
}

void SessionGuard::WindowRestored()
{
    // A wrong code minimises it again, and its contents stay hidden.
    if (Locked() && !AskUnlockCode()) {
        m.minimize();
    }
}

} // namespace kvf::guard
