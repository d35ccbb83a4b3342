#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

#include <deque>
#include <vector>

namespace kvf::platform::fake {

class FakeMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString text, caption;
        MessageIcon icon;
    };
    std::vector<Shown> shown;
    void Show(const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
    }

    struct Asked
    {
        QString text, caption;
        bool withCancel;
    };
    std::vector<Asked> asked;
    // Answers in order; an empty queue answers as Esc would (Cancel when offered, else No).
    std::deque<Answer> answers;
    Answer Ask(const QString& text, const QString& caption, bool withCancel) override
    {
        asked.push_back({text, caption, withCancel});
        if (answers.empty()) {
            return withCancel ? Answer::Cancel : Answer::No;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Recorded with the shown boxes; answered from the same queue (empty: No).
    bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
        if (answers.empty()) {
            return false;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer == Answer::Yes;
    }

    struct Choice
    {
        QString text, caption, acceptText, rejectText;
    };
    std::vector<Choice> choices;
    // Answers in order (true: the first button); an empty queue answers as Esc would (false).
    std::deque<bool> choiceAnswers;
    bool AskChoice(const QString& text, const QString& caption, const QString& acceptText,
                   const QString& rejectText) override
    {
        choices.push_back({text, caption, acceptText, rejectText});
        if (choiceAnswers.empty()) {
            return false;
        }
        const bool answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
};

} // namespace kvf::platform::fake
