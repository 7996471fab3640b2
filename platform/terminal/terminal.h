// The terminal realization of the console: the emulated PC display shown in the controlling
// terminal, keys read from it, time from the monotonic clock. Open takes the terminal; every way
// the program ends gives it back as it was.
#pragma once

namespace corvo::terminal {

// True when the process has a controlling terminal to run in.
bool ControllingTerminalAvailable();

// Takes the controlling terminal: raw input, the alternate screen, the cursor hidden, standard
// error silenced while the program owns the display. On failure writes a one-line "corvo: ..."
// error to standard error and exits with code 1.
void Open();

}  // namespace corvo::terminal
