// The small file layer beneath the answer file: open a new answer file by a bare name, write,
// close. Failures come back as the operating system's error numbers (0 is success), or as one of
// the two failures below that it has no number for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvo::file {

constexpr int kNoHandle = -1;

// Something other than a regular file takes the name: a named pipe, a device or a socket.
constexpr int kNotRegularFile = -1;
// Another copy of the program holds the file under the name (its lock is taken).
constexpr int kInUse = -2;

// Opens the file under the name in the current folder for writing, empty, and holds an
// exclusive lock on it until it is closed. The open never waits (a named pipe is refused at
// once), only a regular file is taken, and a symbolic link under the name is refused, never
// followed. An empty file is used as it is; a file with content (an earlier application) is kept
// by renaming it to name.~N~, with N one above the highest such number in the folder, as GNU's
// numbered backups do, never over an existing name; a new file then takes the name, and an end
// note says where the earlier one went. The lock is taken before anything is decided, so a
// second copy never touches the first copy's file.
int Create(const char* name, int& handle);

// Writes the bytes; a write interrupted by a signal is retried unless the signal asked the
// program to end. written tells how many bytes the operating system stored, also on failure.
int Write(int handle, const uint8_t* bytes, std::size_t count, std::size_t& written);

// The bytes recorded for the file that are not written yet (the program's buffer), handed over
// whenever they change. A realization that can be ended with no moment to write them (a browser
// tab reloaded or closed) keeps them beside the file, and an earlier application kept aside by
// the next Create holds them after the file's bytes, as a run ended by a signal leaves it. The
// terminal and the window write them out at their end instead and ignore this.
void KeepUnwritten(int handle, const uint8_t* bytes, std::size_t count);

// Closes the file, which releases its lock.
int Close(int handle);

// Reading a whole regular file, as the player reads its module and the reader an answer file.
enum class ReadStatus : uint8_t {
    kRead,        // bytes holds the whole file
    kFailed,      // a call failed: error and call say which and why
    kFolder,      // the name is a folder
    kNotRegular,  // a named pipe, a device or a socket: refused, never waited on
    kTooLarge,    // larger than the limit; nothing was read
    kChanged,     // its size changed while it was read
};
struct ReadResult {
    ReadStatus status = ReadStatus::kRead;
    int error = 0;          // the operating system's error number with kFailed
    const char* call = "";  // "open", "fstat", "read" or "close" with kFailed
};

// The folder that names without one are looked up in: the current folder, unless a folder's own
// descriptor is given.
constexpr int kCurrentFolder = -100;

// Reads the file under the name (in folder) into bytes, replacing what they held. The open never
// waits and takes no controlling terminal; the file is read in one call where the system allows,
// and a read that returns less than asked ends it.
ReadResult ReadWholeFile(const char* name, std::size_t maxBytes, std::vector<uint8_t>& bytes,
                         int folder = kCurrentFolder);

// The same for a name that a folder's listing gave as a regular file, without looking up its
// size first: it is read until a read returns less than asked (a folder or a device that took
// the name meanwhile fails its read or reads as a file), and more than maxBytes is kTooLarge.
// A file that changes while it is read is read as it came, never kChanged.
ReadResult ReadWholeListedFile(const char* name, std::size_t maxBytes, std::vector<uint8_t>& bytes,
                               int folder);

}  // namespace corvo::file
