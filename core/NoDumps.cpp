/*
 * Clears the process's dumpable flag with prctl, then reads it back to confirm the change.
 */
#include "core/NoDumps.h"

#include <sys/prctl.h>

namespace kvf::core {

bool ForbidDumps() noexcept
{
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && !Dumpable();
}

bool Dumpable() noexcept
{
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
}

} // namespace kvf::core
