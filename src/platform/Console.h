// What the program's console output is written to, asked of the operating system.
#pragma once

#include <cstdio>

namespace platform {

// Whether `stream` is written to a terminal (not a file or a pipe), so that colours
// may be used. False when the system cannot tell.
bool isTerminal(std::FILE *stream);

} // namespace platform
