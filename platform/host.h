// What a console realization provides beneath the text console: presenting the display model,
// the monotonic clock, the keyboard, the time of day, the bell, standard output and the end of
// the program. The real realizations (hosts/terminal, hosts/window) reach these through the
// table of platform/realization.h; the test realization (hosts/test) defines them itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/display.h"

namespace corvo::host {

// Shows the model as it stands. Called before every wait and every blocking key read. The model
// stays the console's; the realization keeps the reference to draw it again between calls (a
// blink, a resize, a return from a stop) and at the end.
void Present(const DisplayModel& display);

// Monotonic time in nanoseconds since an arbitrary start.
uint64_t NowNs();

// Returns once NowNs() has reached the deadline. Keys that arrive meanwhile are queued.
void SleepUntilNs(uint64_t deadlineNs);

// True while a key byte waits in the keyboard buffer (an extended key waits as 0 and its scan
// code). Consumes nothing and does not block.
bool KeyWaiting();

// The next key byte, waiting for one if none is queued.
uint8_t ReadKey();

// True once after a Ctrl-Break keystroke was queued (the byte 3 stays queued as a key as well).
bool TakeCtrlBreak();

struct TimeOfDay {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};
TimeOfDay LocalTimeOfDay();

// Sounds the bell.
void Bell();

// True when standard output is the display itself; false when it was redirected.
bool StandardOutputIsDisplay();

// Writes bytes to the redirected standard output. Never called while StandardOutputIsDisplay().
void WriteStandardOutputRaw(std::string_view bytes);

// Ends the program: presents the display, runs the end hooks (platform/lifecycle.h), gives the
// user's terminal back and exits with the code.
[[noreturn]] void EndProgram(int exitCode);

// Ends the program on a failure: runs the end hooks, gives the terminal back, then writes the
// message to the process's standard output and exits with the code.
[[noreturn]] void ErrorStop(int exitCode, std::string_view message);

}  // namespace corvo::host
