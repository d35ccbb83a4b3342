#pragma once

#include <QString>

#include <optional>

namespace kvf::platform {

// The vault's open and save dialogs. nullopt when cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<QString> OpenFile(const QString& filter) = 0;
    virtual std::optional<QString> SaveFile(const QString& filter) = 0;
};

} // namespace kvf::platform
