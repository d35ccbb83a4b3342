#pragma once
// Keeps other processes of the same user from dumping or tracing this one: keys and records live in
// its memory. Core dumps are refused too.

namespace kvf::core {

// True when the process is now not dumpable.
bool ForbidDumps() noexcept;

// Whether the process is dumpable (readable by gcore or a debugger of the same user).
bool Dumpable() noexcept;

} // namespace kvf::core
