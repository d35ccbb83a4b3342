#pragma once

#include "platform/MessageBoxes.h"

#include <QString>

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
};

} // namespace kvf::platform::fake
