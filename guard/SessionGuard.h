#pragma once
// Handing credentials to other programs (Copy, Send, Paste with their countdowns), the clipboard's
// expiry, the two intervals and the application lock. The main window's actions call in here; the
// countdown timers are the window's, ticked by it (or by a test) through the Timer handlers. The guard owns
// its intervals, countdowns, lock code and pending text.

#include "core/Secure.h"
#include "platform/Clipboard.h"
#include "platform/EventPause.h"
#include "platform/Keystrokes.h"
#include "platform/MessageBoxes.h"
#include "platform/Prompter.h"

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QTimer;

namespace kvf::guard {

// The selected account's fields.
struct Account
{
    QString userName;
    QString password;
};

enum class Field { UserName, Password, UserAndPassword };

inline const QString kTypingUnavailable = QStringLiteral("Typing is not available on this display");
// Send's status when the display has no way to type a character of the text (the rest is typed).
inline const QString kNotAllTyped = QStringLiteral("Some characters could not be typed on this display");

// Leading and trailing characters with codes 0 to 32 removed; inner ones stay.
QString TrimField(const QString& text);

// A whole number of seconds, 1 or more (blanks around it allowed); nullopt otherwise.
std::optional<qint32> ParseInterval(const QString& text);

class SessionGuard
{
public:
    struct Context
    {
        QLineEdit* Edit1;          // the clipboard conduit
        QTimer* Timer1;            // session countdown
        QTimer* Timer2;            // send countdown
        QTimer* Timer4;            // paste countdown
        platform::Clipboard* clipboard;
        platform::Keystrokes* keys;
        platform::EventPause* pause;
        platform::MessageBoxes* messages;
        platform::Prompter* prompter;
        std::function<std::optional<Account>()> selectedAccount;
        std::function<void(const QString&)> setStatus;
        std::function<void()> minimize;         // minimise the application
        std::function<void()> restore;          // restore it from the tray or the taskbar
        std::function<void(bool)> showContents; // the lists, hidden while locked
    };

    explicit SessionGuard(Context context);

    void Copy(Field field);
    // Text another window put on the clipboard (the virtual keyboard's Copy): the same expiry countdown.
    void StartSessionExpiry();
    void Send(Field field);
    void Paste(Field field);
    void Timer1Timer();
    void Timer2Timer();
    void Timer4Timer();

    void SetIntervals();
    void LockApp();
    // The tray icon's double click: restores, asking for the lock code while locked.
    void Systray1DblClick();
    // The window came back from minimised by some other way (the taskbar): while locked, the code is
    // asked first and a wrong one minimises it again.
    void WindowRestored();
    bool Locked() const;

    // Puts text on the clipboard through Edit1.
    void PutOnClipboard(const QString& text, bool secret);

    qint32 SessionInterval = 0; // clipboard expiry, seconds
    qint32 SendInterval = 0;    // countdown before Send and Paste act, seconds
    qint32 SessionCountdown = 0;
    qint32 SendCountdown = 0;
    qint32 PasteCountdown = 0;
    QString LockCode; // locked while it holds 2 or more characters

    // The Windows-1252 text Send types when its countdown ends; wiped once typed.
    const core::SecureString& PendingSendText() const { return m_pendingSendText; }

private:
    std::optional<QString> SelectedField(Field field) const;
    bool AskUnlockCode();
    void CopyConduit(bool secret);
    // Stops the timer and, when a field is selected (and, for typing, keys can be sent), hands its text to
    // take, loads the countdown and starts the timer.
    void StartCountdown(QTimer* timer, Field field, qint32& countdown, qint32 interval, bool typing,
                        const std::function<void(const QString&)>& take);
    // One tick of a countdown: true when it reached 0 and the caller acts; otherwise the status shows
    // "<prefix><n> secs". A tick during a paste's pause is only noted in missedTick (when given).
    bool CountdownTick(bool* missedTick, qint32& countdown, const QString& prefix);
    void WipePendingSendText();

    Context m;
    core::SecureString m_pendingSendText;
    bool m_pausing = false;
    bool m_missedTick1 = false;
    bool m_missedTick2 = false;
};

} // namespace kvf::guard
