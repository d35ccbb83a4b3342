#pragma once

#include <QString>

namespace kvf::platform {

enum class MessageIcon { None, Information, Error, Question };

enum class Answer { Yes, No, Cancel };

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns when the user closed it.
    virtual void Show(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // Modal question with Yes and No, and Cancel when withCancel. Esc and the close box answer Cancel when it
    // is offered, else No.
    virtual Answer Ask(const QString& text, const QString& caption, bool withCancel) = 0;
    // A Yes / No question with the given icon; true for Yes. Without an icon of their own, implementations
    // ask it as Ask does.
    virtual bool AskYesNo(const QString& text, const QString& caption, MessageIcon /*icon*/)
    {
        return Ask(text, caption, false) == Answer::Yes;
    }
    // Modal question with two buttons labelled acceptText and rejectText; true only when the first was pressed.
    // The second is the default and the answer of Esc and the close box, so a stray Enter takes nothing.
    virtual bool AskChoice(const QString& text, const QString& caption, const QString& acceptText,
                           const QString& rejectText) = 0;
};

} // namespace kvf::platform
