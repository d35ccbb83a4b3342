/*
 * Processes through QProcess: detached starts whose environment is the system one, with the
 * caller's variables overriding.
 */
#pragma once

#include "platform/Processes.h"

namespace kvf::platform {

class QtProcesses final : public Processes
{
public:
    std::optional<std::int64_t> StartDetached(const QString& program, const QStringList& arguments,
                                              const QStringList& environment) override;
};

} // namespace kvf::platform
