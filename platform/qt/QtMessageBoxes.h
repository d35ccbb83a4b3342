#pragma once

#include "platform/MessageBoxes.h"

namespace kvf::platform {

// QMessageBox with an OK button; the text is always plain text.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void Show(const QString& text, const QString& caption, MessageIcon icon) override;
};

} // namespace kvf::platform
