#pragma once

#include <QString>

namespace kvf::platform {

// The system clipboard (not the primary selection).
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // secret: also marks the text for clipboard managers to keep out of their history.
    virtual void SetText(const QString& text, bool secret) = 0;
    virtual QString Text() const = 0;
};

} // namespace kvf::platform
