// What the tests put back between runs of the program in one process: each layer's reset of its
// own state (defined beside that state, called only from here and the tests) and ResetProgram,
// the one entry that puts back all of it.
#pragma once

#include "hosts/test/recording_player.h"
#include "hosts/test/test_host.h"
#include "platform/display.h"

namespace corvo {

// The console's display model itself, for tests that set up or read what the console's own
// operations do not.
DisplayModel& ConsoleModel();
// The console back at its start state: the display found at start, no pending deadline.
void ResetConsole();
// An open answer file forgotten without writing.
void ResetAnswerFile();
// The display snapshot forgotten.
void ResetDisplaySnapshot();

namespace lifecycle {
// The end hooks that ran and the ones waiting forgotten.
void ResetEndHooks();
// The end notes forgotten, and that they were written.
void ResetEndNotes();
}  // namespace lifecycle

namespace testsupport {

// Everything the program and the test realizations hold, back at the start.
inline void ResetProgram() {
    testhost::Reset();
    recplayer::Reset();
    lifecycle::ResetEndHooks();
    lifecycle::ResetEndNotes();
    ResetConsole();
    ResetAnswerFile();
    ResetDisplaySnapshot();
}

}  // namespace testsupport
}  // namespace corvo
