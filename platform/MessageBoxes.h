#pragma once

#include <QString>

namespace kvf::platform {

enum class MessageIcon { None, Information, Error, Question };

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns when the user closed it.
    virtual void Show(const QString& text, const QString& caption, MessageIcon icon) = 0;
};

} // namespace kvf::platform
