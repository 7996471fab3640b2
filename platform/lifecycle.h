// Work that must be done on every way the program ends: a normal exit, the error stop and a
// terminating signal. The answer file registers the flush of its buffer here and the module
// player the release of its output; a console realization ends through End, which runs the
// hooks, gives the user's terminal back and says the end notes, in that order, on every way out.
#pragma once

#include <array>
#include <csignal>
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

// Records that a termination signal asked the program to end (async-signal-safe; the first one
// counts). Loops that retry a system call interrupted by a signal stop retrying once it is set.
void RequestTermination(int signalNumber);
// The signal that asked for the end, or 0.
int TerminationRequested();
// True when the call that just failed was interrupted by a signal (errno EINTR) and no signal has
// asked for the end: the call is then tried again. Async-signal-safe.
bool RetryInterrupted();

// The catchable signals whose default is to end the process: each ends the program as SIGTERM
// does (every recorded byte written out, the terminal given back, 128 + its number).
constexpr std::array<int, 13> kTerminationSignals = {SIGTERM, SIGHUP,  SIGQUIT,   SIGINT,  SIGUSR1,
                                                     SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
                                                     SIGPWR,  SIGXCPU, SIGSTKFLT};

// A program ended by a signal exits with this plus the signal's number, as a shell reports it.
constexpr int kExitSignalBase = 128;

// Gives the user's terminal (or screen) back at the end; a failure is named on standard error by
// the realization itself.
using GiveBack = void (*)();

// Where the message of an end goes, once the terminal is back.
enum class MessageTo { kStandardOutput, kStandardError };

// Ends the process in the one order of every way out: the end hooks, giveBack, the message (a
// failed write to standard output is named on standard error), the end notes, then the exit
// with the code.
[[noreturn]] void End(GiveBack giveBack, int exitCode, std::string_view message = {},
                      MessageTo to = MessageTo::kStandardOutput);

// True once End has begun: a failure met on the way (a terminal that went away meanwhile) then
// ends nothing a second time.
bool Ending();

// End as a signal asks, with 128 + its number.
[[noreturn]] void EndBySignal(GiveBack giveBack, int signalNumber);

// End on the error stop: the message to standard output and the code; but a file operation that
// a termination signal interrupted failed because of it, and the end is then the signal's.
[[noreturn]] void EndOnError(GiveBack giveBack, int exitCode, std::string_view message);

// Writes bytes to standard output, retrying after signals and partial writes. A failed write
// ends the program: as the termination signal that interrupted it, as a broken pipe when the
// reader went away, else with the error on standard error and exit code 1.
void WriteStandardOutputOrEnd(GiveBack giveBack, std::string_view bytes);

// Opens any of the standard descriptors 0, 1 and 2 found closed onto /dev/null, so that no file
// the program opens later takes their numbers (and standard error never lands in one). Called
// first thing at start; returns 0 or the error number.
int OpenClosedStandardDescriptors();

}  // namespace corvo::lifecycle
