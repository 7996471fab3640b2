// The test realization of the console: the same display model on a virtual clock (every wait
// advances time at once), a scripted keyboard, standard output captured, and the end of the
// program made observable. Tests drive the whole program through RunProgramToEnd.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace corvo::testhost {

// Thrown by EndProgram and ErrorStop; RunToEnd catches it.
struct ProgramEnded {
    int exitCode = 0;
};

// Thrown by ReadKey when the script has no more keys (a test that waits forever is a fault).
struct KeysExhausted {};

// Puts the test console, its clock, keyboard and records back to the start state (the end hooks
// and notes are the lifecycle's: testsupport::ResetProgram puts everything back).
void Reset();

// Keys that wait in the keyboard buffer now, in order. An extended key is two bytes: 0 and its
// scan code. The byte 3 also raises the Ctrl-Break flag.
void TypeKeys(std::string_view bytes);
// Keys that arrive once the virtual clock has reached atNs.
void TypeKeysAt(uint64_t atNs, std::string_view bytes);
// When set, a ReadKey with no key typed or scripted calls this before giving up; it may type
// keys (TypeKeys) or script them for later (TypeKeysAt), and the read then waits for them.
void OnKeysExhausted(std::function<void()> supplier);

uint64_t NowNs();
// Every sleep from now on ends this much after its deadline, as a busy machine's sleeps do.
void SetOversleepNs(uint64_t oversleepNs);

// Standard output: shown on the display (the default) or captured as if redirected.
void SetStandardOutputIsDisplay(bool isDisplay);
const std::string& RedirectedOutput();
// What went to the redirected standard output, and the error stop's message, in order.
const std::string& StandardOutputLog();

// Called at every Present with the model and the virtual time.
void OnPresent(std::function<void(const DisplayModel&, uint64_t)> observer);
int PresentCount();
int BellCount();

// Each wait of the clock as it was asked for: when it started and how long it slept.
struct Sleep {
    uint64_t startNs = 0;
    uint64_t durationNs = 0;
};
const std::vector<Sleep>& Sleeps();

// Runs the entry until the program ends; returns the exit code.
int RunToEnd(void (*entry)());

// The model as the program ended it (the console's model as last presented).
const DisplayModel& FinalDisplay();
bool Ended();
int ExitCode();
// True when the program ended through ErrorStop; its message is in ErrorMessage.
bool ErrorStopped();
const std::string& ErrorMessage();

}  // namespace corvo::testhost
