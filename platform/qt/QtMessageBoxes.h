#pragma once

#include "platform/MessageBoxes.h"

namespace kvf::platform {

// QMessageBox with an OK button, or Yes / No (/ Cancel) for a question; the text is always plain text.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void Show(const QString& text, const QString& caption, MessageIcon icon) override;
    // Yes is the default button.
    Answer Ask(const QString& text, const QString& caption, bool withCancel) override;
    // With the given icon; Yes is the default button, Esc answers No.
    bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon) override;
    // The second button is the default.
    bool AskChoice(const QString& text, const QString& caption, const QString& acceptText,
                   const QString& rejectText) override;
};

} // namespace kvf::platform
