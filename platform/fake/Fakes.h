/*
 * Each fake writes every call into public lists that a test reads afterwards, and answers from
 * fields or queues the test fills beforehand; an empty queue stands for the user declining. No
 * fake shares state with another, and none touches the desktop.
 */
#pragma once
// Recording fakes of the desktop services, for unit and widget tests.

#include "platform/Platform.h"
#include "platform/Prompter.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace kvf::platform::fake {

// Records the name and wait of each Acquire and answers acquireResult without locking anything.
class FakeSingleInstanceLock : public SingleInstanceLock
{
public:
    bool acquireResult = true;
    std::vector<std::pair<QString, std::chrono::milliseconds>> calls;
    bool Acquire(const QString& name, std::chrono::milliseconds wait) override
    {
        calls.emplace_back(name, wait);
        return acquireResult;
    }
};

// Records each program path passed to Write, in call order.
class FakeFileAssociation : public FileAssociation
{
public:
    QStringList writes; // program paths
    void Write(const QString& programPath) override { writes << programPath; }
};

// Records every target asked to open, in order.
class FakeShell : public Shell
{
public:
    QStringList opened;
    void Open(const QString& target) override { opened << target; }
};

// Keeps every write with its secret flag; Text reads the newest one, or an empty string before any
// write.
class FakeClipboard : public Clipboard
{
public:
    struct Entry
    {
        QString text;
        bool secret;
    };
    std::vector<Entry> history;
    void SetText(const QString& text, bool secret) override { history.push_back({text, secret}); }
    QString Text() const override { return history.empty() ? QString() : history.back().text; }
};

class FakeMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString text, caption;
        MessageIcon icon;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers; // AskYesNo: true is Yes; an empty queue answers No
    void Show(const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
    }
    // The question goes into the same list as shown messages, so a test sees questions and
    // messages in the order they appeared.
    bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
};

// Answers come from queues; an empty queue (or nullopt) means the dialog was cancelled.
class FakeFileDialogs : public FileDialogs
{
public:
    std::deque<std::optional<QString>> openAnswers, saveAnswers;
    QStringList filters;
    std::optional<QString> OpenFile(const QString& filter) override { return next(openAnswers, filter); }
    std::optional<QString> SaveFile(const QString& filter) override { return next(saveAnswers, filter); }

private:
    // The filter is logged before the queue is checked, so a cancelled dialog still leaves its
    // filter; each answer is used once.
    std::optional<QString> next(std::deque<std::optional<QString>>& q, const QString& filter)
    {
        filters << filter;
        if (q.empty()) {
            return std::nullopt;
        }
        auto answer = q.front();
        q.pop_front();
        return answer;
    }
};

// Records each requested pause and returns at once.
class FakeSleeper : public Sleeper
{
public:
    std::vector<std::chrono::milliseconds> sleeps;
    void Sleep(std::chrono::milliseconds ms) override { sleeps.push_back(ms); }
};

} // namespace kvf::platform::fake

namespace kvf::fake {

// Answers prompts from a script and records every question asked.
// An answer of nullopt (or an exhausted script) is Cancel.
class ScriptedPrompter : public Prompter
{
public:
    struct Asked
    {
        // initial is the text in the field before the prompt, that is, the default the caller
        // offered.
        QString caption, prompt, initial;
        bool masked;
    };
    std::deque<std::optional<QString>> answers;
    std::vector<Asked> asked;

    // Answer and Cancel return the prompter so a script chains: Answer("a").Cancel() queues a
    // typed answer, then a cancel.
    ScriptedPrompter& Answer(const QString& text)
    {
        answers.emplace_back(text);
        return *this;
    }
    ScriptedPrompter& Cancel()
    {
        answers.emplace_back(std::nullopt);
        return *this;
    }

    bool PromptForText(const QString& caption, const QString& prompt, QString& value, bool masked) override
    {
        // The question is recorded before any answer is taken, so cancelled prompts are logged
        // too.
        asked.push_back({caption, prompt, value, masked});
        if (answers.empty()) {
            return false;
        }
        auto answer = answers.front();
        answers.pop_front();
        // A queued nullopt is used up as a Cancel and leaves value untouched, as the Prompter
        // contract asks.
        if (!answer) {
            return false;
        }
        value = *answer;
        return true;
    }
};

} // namespace kvf::fake
