#pragma once
// The single-line question seam: the app's prompt dialog implements it, tests script it.

#include <QString>

namespace kvf::platform {

class Prompter
{
public:
    virtual ~Prompter() = default;
    // True on OK (value := the typed text); false on Cancel, Esc or the close box (value untouched).
    virtual bool PromptForText(const QString& caption, const QString& prompt, QString& value, bool masked) = 0;

    // The password of a new account: shown as typed and of any length (the field rule still applies).
    // Without a dialog of its own, asked as a plain PromptForText.
    virtual bool PromptForNewPassword(const QString& caption, const QString& prompt, QString& value)
    {
        return PromptForText(caption, prompt, value, false);
    }

    // value := default, then an unmasked PromptForText; returns value (the default after Cancel).
    QString PromptWithDefault(const QString& caption, const QString& prompt, const QString& defaultValue)
    {
        QString value = defaultValue;
        PromptForText(caption, prompt, value, false);
        return value;
    }
};

} // namespace kvf::platform
