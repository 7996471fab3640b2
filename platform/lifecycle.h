// Work that must be done on every way the program ends: a normal exit, the error stop and a
// terminating signal. The answer file registers the flush of its buffer here and the module
// player the release of its output; a console realization runs the hooks before it exits, and
// says the end notes on standard error once the user's terminal is given back.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvo::lifecycle {

using EndHook = void (*)();

// Adds a hook; adding the same hook twice keeps one. At most kMaxEndHooks hooks.
constexpr int kMaxEndHooks = 8;
void AddEndHook(EndHook hook);

// Runs every hook once, the last added first. Later calls run nothing more.
void RunEndHooks();

// Forgets the hooks that ran and the ones waiting (for tests that run the program many times).
void ResetEndHooks();

// The name that starts every message on standard error: "corvo" unless the executable's entry
// sets another (corvo-read does). The name must outlive the program (a literal or argv).
void SetProgramName(const char* name);
const char* ProgramName();

// A line for the user that the display would cover, such as why there is no music: kept, and
// said on standard error as "<program name>: <note>" when the program ends. The same note twice is
// kept once; at most kMaxEndNotes notes.
constexpr int kMaxEndNotes = 8;
void AddEndNote(std::string_view note);
std::span<const std::string> EndNotes();

// Writes the notes to standard error, each once; the realization calls it after it gave the
// terminal back. Later calls write nothing more.
void WriteEndNotes();

void ResetEndNotes();

// Records that a termination signal asked the program to end (async-signal-safe; the first one
// counts). Loops that retry a system call interrupted by a signal stop retrying once it is set.
void RequestTermination(int signalNumber);
// The signal that asked for the end, or 0.
int TerminationRequested();
// True when the call that just failed was interrupted by a signal (errno EINTR) and no signal has
// asked for the end: the call is then tried again. Async-signal-safe.
bool RetryInterrupted();

// Opens any of the standard descriptors 0, 1 and 2 found closed onto /dev/null, so that no file
// the program opens later takes their numbers (and standard error never lands in one). Called
// first thing at start; returns 0 or the error number.
int OpenClosedStandardDescriptors();

}  // namespace corvo::lifecycle
