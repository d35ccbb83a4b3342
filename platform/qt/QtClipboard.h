#pragma once

#include "platform/Clipboard.h"

namespace kvf::platform {

// The application's QClipboard (the X11 CLIPBOARD selection under xcb).
class QtClipboard final : public Clipboard
{
public:
    static constexpr const char* kSecretHintFormat = "x-kde-passwordManagerHint";

    void SetText(const QString& text, bool secret) override;
    QString Text() const override;
};

} // namespace kvf::platform
