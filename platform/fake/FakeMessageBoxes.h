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
    std::deque<bool> answers; // AskYesNo: true is Yes; an empty queue answers No
    void Show(const QString& text, const QString& caption, MessageIcon icon) override
    {
        shown.push_back({text, caption, icon});
    }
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

} // namespace kvf::platform::fake
