// The file layer's one seam for tests: the system's write that file::Write calls, which a test
// replaces to make the disk answer as a failing one does (a short write, then an error).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace corvo::file {

using SystemWrite = ssize_t (*)(int fd, const void* bytes, std::size_t count);

// Puts the write in place of the system's; nullptr puts the system's back.
void SetSystemWrite(SystemWrite write);

}  // namespace corvo::file
