// The choice of console realization at run time: each real realization (the terminal, the
// window) fills one table of its host operations, and its Open selects it; the host functions
// of platform/host.h then call through the selected table. The clock and the time of day are
// the system's for every one of them (platform/system_clock.h), and not in the table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/host.h"

namespace corvo::host {

struct Realization {
    void (*present)(const DisplayModel& display);
    void (*sleepUntilNs)(uint64_t deadlineNs);
    bool (*keyWaiting)();
    uint8_t (*readKey)();
    bool (*takeCtrlBreak)();
    void (*bell)();
    bool (*standardOutputIsDisplay)();
    void (*writeStandardOutputRaw)(std::string_view bytes);
    // Both end the process and never return, through lifecycle::End.
    void (*endProgram)(int exitCode);
    void (*errorStop)(int exitCode, std::string_view message);
};

// Makes the realization the one the host functions call, for the rest of the run.
void Select(const Realization& realization);

// True once a realization is selected: a console is open, and the program's end goes through it.
bool Selected();

}  // namespace corvo::host
