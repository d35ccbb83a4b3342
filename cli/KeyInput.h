#pragma once
// The key text of kvf-cli: typed on the terminal without echo, or one line of standard input.
// Both arrive as UTF-8 and leave as Windows-1252 bytes, as the program's key prompt hands them on.

#include "core/Secure.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvf::cli {

class KeyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The first line of the stream without its line ending (LF, CR LF). Throws KeyError at end of input
// before any byte, and for a line longer than 64 KiB (the terminal's key too).
core::SecureString ReadKeyLine(std::FILE* in);

// Asks on the controlling terminal with echo off; with confirm, asks twice and requires the same text.
core::SecureString ReadKeyFromTerminal(bool confirm);

} // namespace kvf::cli
