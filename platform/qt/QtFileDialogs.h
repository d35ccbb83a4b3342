#pragma once

#include "platform/FileDialogs.h"

namespace kvf::platform {

// QFileDialog's static dialogs. Filters may be given as "Description|*.a;*.b" pairs or in Qt's own form.
class QtFileDialogs final : public FileDialogs
{
public:
    std::optional<QString> OpenFile(const QString& filter) override;
    std::optional<QString> SaveFile(const QString& filter) override;
};

} // namespace kvf::platform
