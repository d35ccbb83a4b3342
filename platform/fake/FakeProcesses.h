/*
 * Each start that succeeds gets the current nextPid as its pid, so pids run 1000, 1001 and so on,
 * in start order.
 */
#pragma once
// Records every start; programs named in `failing` do not start.

#include "platform/Processes.h"

#include <vector>

namespace kvf::platform::fake {

class FakeProcesses : public Processes
{
public:
    struct Started
    {
        QString program;
        QStringList arguments;
        QStringList environment;
        std::int64_t pid;
    };
    QStringList failing;
    std::vector<Started> started;
    std::int64_t nextPid = 1000;

    std::optional<std::int64_t> StartDetached(const QString& program, const QStringList& arguments,
                                              const QStringList& environment) override
    {
        // A failing program leaves no entry in started and does not use up a pid.
        if (failing.contains(program)) {
            return std::nullopt;
        }
        started.push_back({program, arguments, environment, nextPid});
        return nextPid++;
    }
};

} // namespace kvf::platform::fake
