#pragma once

#include <QString>

namespace kvf::platform {

// Registers the vault file type with the desktop so that opening a .KVF file runs "program /r file".
class FileAssociation
{
public:
    virtual ~FileAssociation() = default;
    // Failures are ignored silently.
    virtual void Write(const QString& programPath) = 0;
};

} // namespace kvf::platform
