// platform/lifecycle.h and host::Select inside the loaded part, each a call of the executable's
// own through the services it connected: one set of end hooks, end notes and termination
// request for the whole process, and the realization the window opens selected where the
// executable's host functions look for it.
#include "hosts/sdl/part_services.h"

#include <cstdlib>

namespace corvo::sdl {
namespace {
// Set once by Connect before any other call of the part; read by every thread after.
const Services* gServices = nullptr;
}  // namespace

void Connect(const Services& services) { gServices = &services; }

}  // namespace corvo::sdl

namespace corvo::lifecycle {

using sdl::gServices;

void AddEndHook(EndHook hook) { gServices->addEndHook(hook); }
void RunEndHooks() { gServices->runEndHooks(); }
void SetProgramName(const char* name) { gServices->setProgramName(name); }
const char* ProgramName() { return gServices->programName(); }
void AddEndNote(std::string_view note) { gServices->addEndNote(note); }
std::span<const std::string> EndNotes() { return gServices->endNotes(); }
void WriteEndNotes() { gServices->writeEndNotes(); }
void RequestTermination(int signalNumber) { gServices->requestTermination(signalNumber); }
int TerminationRequested() { return gServices->terminationRequested(); }
bool RetryInterrupted() { return gServices->retryInterrupted(); }

void End(GiveBack giveBack, int exitCode, std::string_view message, MessageTo to) {
    gServices->end(giveBack, exitCode, message, to);
    std::abort();
}

bool Ending() { return gServices->ending(); }

void EndBySignal(GiveBack giveBack, int signalNumber) {
    gServices->endBySignal(giveBack, signalNumber);
    std::abort();
}

void EndOnError(GiveBack giveBack, int exitCode, std::string_view message) {
    gServices->endOnError(giveBack, exitCode, message);
    std::abort();
}

void WriteStandardOutputOrEnd(GiveBack giveBack, std::string_view bytes) {
    gServices->writeStandardOutputOrEnd(giveBack, bytes);
}

int OpenClosedStandardDescriptors() { return gServices->openClosedStandardDescriptors(); }

}  // namespace corvo::lifecycle

namespace corvo::host {

void Select(const Realization& realization) { sdl::gServices->select(realization); }

}  // namespace corvo::host
