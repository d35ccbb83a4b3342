/*
 * Drives Prompter from a queue of scripted answers and records each question with the text in its
 * field when asked. New-password prompts draw from the same queue and differ only by a mark on
 * their record.
 */
#pragma once

#include "platform/Prompter.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace kvf::platform::fake {

// Answers prompts from a script and records every question asked.
// An answer of nullopt (or an exhausted script) is Cancel.
class ScriptedPrompter : public Prompter
{
public:
    struct Asked
    {
        QString caption, prompt, initial;
        bool masked;
        // Stays false for questions asked through PromptForText directly.
        bool newPassword = false; // asked by PromptForNewPassword
    };
    std::deque<std::optional<QString>> answers;
    std::vector<Asked> asked;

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

    bool PromptForNewPassword(const QString& caption, const QString& prompt, QString& value) override
    {
        // Asked unmasked, like the base class; PromptForText always pushes a record first, so
        // asked.back() is this question.
        const bool accepted = PromptForText(caption, prompt, value, false);
        asked.back().newPassword = true;
        return accepted;
    }

    bool PromptForText(const QString& caption, const QString& prompt, QString& value, bool masked) override
    {
        // value is recorded before it can be overwritten, so initial keeps the offered default.
        asked.push_back({caption, prompt, value, masked});
        if (answers.empty()) {
            return false;
        }
        auto answer = answers.front();
        answers.pop_front();
        // A queued nullopt is used up as a Cancel and leaves value untouched.
        if (!answer) {
            return false;
        }
        value = *answer;
        return true;
    }
};

} // namespace kvf::platform::fake
