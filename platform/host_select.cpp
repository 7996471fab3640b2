// The host functions of the real executable: each calls the realization that the entry opened
// (platform/realization.h), the clock and the time of day the system's. The test realization
// defines the same functions directly instead.
#include <cstdlib>

#include "platform/realization.h"
#include "platform/system_clock.h"

namespace corvo::host {
namespace {
const Realization* gRealization = nullptr;
}  // namespace

void Select(const Realization& realization) { gRealization = &realization; }
bool Selected() { return gRealization != nullptr; }

void Present(const DisplayModel& display) { gRealization->present(display); }
uint64_t NowNs() { return systemclock::MonotonicNs(); }
void SleepUntilNs(uint64_t deadlineNs) { gRealization->sleepUntilNs(deadlineNs); }
bool KeyWaiting() { return gRealization->keyWaiting(); }
uint8_t ReadKey() { return gRealization->readKey(); }
bool TakeCtrlBreak() { return gRealization->takeCtrlBreak(); }
TimeOfDay LocalTimeOfDay() { return systemclock::LocalTimeOfDay(); }
void Bell() { gRealization->bell(); }
bool StandardOutputIsDisplay() { return gRealization->standardOutputIsDisplay(); }
void WriteStandardOutputRaw(std::string_view bytes) { gRealization->writeStandardOutputRaw(bytes); }

// A realization's end leaves the process; should one ever come back, nothing runs on.
void EndProgram(int exitCode) {
    gRealization->endProgram(exitCode);
    std::abort();
}

void ErrorStop(int exitCode, std::string_view message) {
    gRealization->errorStop(exitCode, message);
    std::abort();
}

}  // namespace corvo::host
