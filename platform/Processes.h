#pragma once
// Starting other programs, detached from this one.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kvf::platform {

class Processes
{
public:
    virtual ~Processes() = default;
    // Starts the program (looked up in PATH when it has no folder) with these arguments and this
    // process's environment plus `environment` ("NAME=value" entries). Its pid, or nullopt on failure.
    virtual std::optional<std::int64_t> StartDetached(const QString& program, const QStringList& arguments,
                                                      const QStringList& environment = {}) = 0;
};

} // namespace kvf::platform
