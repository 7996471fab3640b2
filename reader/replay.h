// corvo-read --replay: the applications on the questionnaire screen in the terminal or in a window,
// each answer typed again keystroke by keystroke at a steady pace under the questions it answered.
#pragma once

#include <span>
#include <string>

#include "reader/application.h"
#include "reader/replay_screen.h"

namespace corvo::reader {

// Where a replay is shown: the terminal, or a window of its own as `corvo --window` opens it.
enum class ReplayConsole { kTerminal, kWindow };

// Takes the console and replays the applications in order; any key skips to the next answer, Esc
// ends. Gives the terminal back (or closes the window) and exits with exitCode.
[[noreturn]] void Replay(std::span<const Application> applications, ReplayConsole console,
                         int exitCode);

}  // namespace corvo::reader
