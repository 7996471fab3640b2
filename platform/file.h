// The small file layer beneath the answer file: create or truncate by a bare name, write, close.
// Failures come back as the operating system's error numbers (0 is success).
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvo::file {

constexpr int kNoHandle = -1;

// Creates the file, or truncates it if it exists, and opens it for writing. A symbolic link under
// the name is refused (the operating system's error for it), never followed.
int Create(const char* name, int& handle);

// Writes the bytes; a write interrupted by a signal is retried. written tells how many bytes the
// operating system stored, also on failure.
int Write(int handle, const uint8_t* bytes, std::size_t count, std::size_t& written);

int Close(int handle);

}  // namespace corvo::file
