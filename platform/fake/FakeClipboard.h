/*
 * Records each clipboard write in order with its secret flag, and reads back the newest one.
 */
#pragma once

#include "platform/Clipboard.h"

#include <QString>

#include <vector>

namespace kvf::platform::fake {

class FakeClipboard : public Clipboard
{
public:
    struct Entry
    {
        QString text;
        bool secret;
    };
    std::vector<Entry> history;
    void SetText(const QString& text, bool secret) override { history.push_back({text, secret}); }
    // An empty history reads as an empty string, as if nothing had been copied.
    QString Text() const override { return history.empty() ? QString() : history.back().text; }
};

} // namespace kvf::platform::fake
