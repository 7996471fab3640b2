// The terminal realization of the console: the emulated PC display shown in the controlling
// terminal, keys read from it, time from the monotonic clock. Open takes the terminal; every way
// the program ends gives it back as it was.
#pragma once

#include <string_view>

#include "hosts/terminal/renderer.h"
#include "platform/display.h"

namespace corvo::terminal {

// True when the process has a controlling terminal to run in.
bool ControllingTerminalAvailable();

// Takes the controlling terminal, its signal handlers installed first: raw input, the alternate
// screen, the cursor hidden, standard error silenced while the program owns the display; asks
// the terminal what it shows unless colour ("24bit" or "256", else CORVO_COLOR) forces the
// depth, and returns without waiting for the answer. On failure, and for a terminal that cannot
// address the cursor (TERM=dumb), writes a one-line "<program>: ..." error to standard error and
// exits with code 1 (2 for a bad CORVO_COLOR). Returns the display found at start (the DOS
// session of the current folder), for the console to take. leaving says what the small-terminal
// notice promises its leave key keeps.
DisplayModel Open(std::string_view colour = {},
                  Renderer::Leaving leaving = Renderer::Leaving::kKeepsTyped);

}  // namespace corvo::terminal
