#pragma once
// Text of the program's widgets as UTF-8 in a wiping string, for the vault's conversions and checks.

#include "core/Secure.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

namespace kvf::gui {

// Qt's own UTF-8 copy is wiped before it is released; only the secure copy leaves here.
inline core::SecureString SecureUtf8(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    core::SecureString secure{std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))};
    core::WipeBytes(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return secure;
}

} // namespace kvf::gui
